/*
 * Starts the player as one instance per user session. Run first tries to become the listening
 * instance; if another instance already listens, it forwards its file arguments there and returns.
 * Otherwise it loads the configuration and creates the error window and alert box, and lends all
 * three to the player core before the main frame is built, because the view's constructor passes
 * them on to the core. The frame is then shown, and file arguments and later forwarded text reach
 * it through OnCommandLine. The destructor takes the objects down in order and clears the core's
 * borrowed pointers.
 */
#include "ui/QELDSDPlayerApp.h"

#include "config/ConfigStartup.h"
#include "core/PlayerCore.h"
#include "output/DevNameInfo.h"
#include "platform/Utf.h"
#include "ui/DlgErrorNotify.h"
#include "ui/ForwardedPaths.h"
#include "ui/MainFrame.h"
#include "ui/MprisService.h"
#include "ui/PlaybackAlertBox.h"
#include "ui/QELDSDPlayerView.h"
#include "ui/QtText.h"
#include "ui/SingleInstance.h"

#include <QApplication>

#include <filesystem>
#include <system_error>

namespace sonavel {

CQELDSDPlayerApp::CQELDSDPlayerApp() = default;

CQELDSDPlayerApp::~CQELDSDPlayerApp()
{
    // The service was built on the frame, so it is destroyed before the frame.
    mpris_.reset();
    // The error window is the application's, lent to the frame as its owner window.
    if (errorDialog_) {
        // Detached so that destroying the frame, which deletes its Qt children, leaves alone the
        // dialog that errorDialog_ still owns.
        errorDialog_->setParent(nullptr);
    }
    frame_.reset();
    PlayerCore& core = Core();
    // The core holds plain pointers to members that are destroyed after this body runs, so
    // clearing them here leaves none dangling.
    core.config = nullptr;
    core.errors = nullptr;
    core.alerts = nullptr;
}

std::vector<std::u16string> CQELDSDPlayerApp::FileArguments(const std::vector<std::u16string>& arguments)
{
    // Paths are made absolute here: the running instance that may receive them works in a folder
    // of its own.
    std::error_code error;
    const std::u16string current = PathFromNative(std::filesystem::current_path(error).native()) + u'/';
    std::vector<std::u16string> files;
    // Index 0, the program name, is skipped. For example, {"player", "-v", "a.dsf", "/m/b.dff"}
    // run in /home/u gives {"/home/u/a.dsf", "/m/b.dff"}.
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].starts_with(u'-')) {
            files.push_back(arguments[i].starts_with(u'/') ? arguments[i] : current + arguments[i]);
        }
    }
    return files;
}

int CQELDSDPlayerApp::Run(const std::vector<std::u16string>& arguments)
{
    const std::vector<std::u16string> files = FileArguments(arguments);
    const QString serverName = CSingleInstance::ServerNameForThisSession();
    instance_ = std::make_unique<CSingleInstance>(serverName);
    // Listen fails when another instance already serves this session's name; only the forwarding
    // is done then.
    if (!instance_->Listen()) {
        CSingleInstance::Forward(serverName, JoinForwardedPaths(files));
        return 0;
    }

    config_ = LoadStartupConfig();
    errorDialog_ = std::make_unique<CDlgErrorNotify>();
    alerts_ = std::make_unique<CPlaybackAlertBox>();
    PlayerCore& core = Core();
    core.config = config_.get();
    core.errors = errorDialog_.get();
    core.alerts = alerts_.get();

    frame_ = std::make_unique<CMainFrame>(*config_, arguments);
    // Passing the dialog's own window flags keeps it a separate window rather than a widget
    // embedded in the frame.
    errorDialog_->setParent(frame_.get(), errorDialog_->windowFlags());
    alerts_->SetParentWindow(frame_.get());
    // Closing the main window ends the program, whatever other window is still open.
    QObject::connect(frame_.get(), &CMainFrame::closed, frame_.get(), [this] {
        errorDialog_->hide();
        QCoreApplication::exit(0);
    });
    QObject::connect(instance_.get(), &CSingleInstance::textReceived, frame_.get(),
                     &CMainFrame::OnCommandLine);
    frame_->View().OnInitialUpdate();
    frame_->show();
    frame_->View().MoveToStoredPosition();
    mpris_ = std::make_unique<CMprisService>(*frame_);
    if (!files.empty()) {
        // Queued, so the files are opened from the running event loop after the window is shown
        // and placed.
        QMetaObject::invokeMethod(
            frame_.get(),
            [this, text = ToQString(JoinForwardedPaths(files))] { frame_->OnCommandLine(text); },
            Qt::QueuedConnection);
    }
    ChooseFirstDevice();
    return QApplication::exec();
}

void CQELDSDPlayerApp::ChooseFirstDevice()
{
    if (!config_->device.value.empty() || !Core().ready) {
        return;
    }
    std::unique_ptr<CDevNameInfo> devices;
    // No device list means no choice; the configuration stays without a device.
    if (CoreCreateDeviceList(&devices) != kCoreOk || !devices) {
        return;
    }
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < devices->Count(); ++i) {
        names.push_back(devices->Name(i));
    }
    // The engine took its settings when the view started: it learns of the chosen device now.
    if (ChooseDefaultDevice(*config_, names)) {
        CoreApplyOutputSettings();
    }
}

} // namespace sonavel
