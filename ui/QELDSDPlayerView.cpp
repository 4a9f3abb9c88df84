/*
 * Builds the skinned front panel and turns the user's actions into player-core calls or messages
 * posted to the playback thread. The constructor creates the child controls and starts the core's
 * front end with the view and its list. OnInitialUpdate must then run once to place and connect
 * every control. After that, the window can be shown and MoveToStoredPosition called. Buttons,
 * menu items and the context menu all feed OnCommand. Commands that replace the playlist pass
 * through ConfirmSaving first. An application-wide event filter sends navigation keys to the
 * playlist.
 */
#include "ui/QELDSDPlayerView.h"

#include "config/AppConfigData.h"
#include "text/StringTable.h"
#include "core/PlayerCore.h"
#include "playlist/PlaylistCtrl.h"
#include "engine/PlayerMessages.h"
#include "engine/ThrAudioPlay.h"
#include "driver-api/AsioTypes.h"
#include "ui/CommandIds.h"
#include "ui/CoreDeviceProbe.h"
#include "ui/CustomButton.h"
#include "ui/CustomLED.h"
#include "ui/DlgConfig.h"
#include "ui/DlgOpenCD.h"
#include "ui/DlgProperty.h"
#include "ui/ExListCtrl.h"
#include "ui/LcdDisplayAreaCtrl.h"
#include "ui/MainMenu.h"
#include "ui/PlayerDisplayRules.h"
#include "ui/QtText.h"
#include "ui/SkinPicture.h"
#include "ui/StatusTextArea.h"
#include "ui/ViewMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QWindow>
#include <QProgressBar>
#include <QScreen>

namespace sonavel {
namespace {

// The view has a fixed size that matches the background bitmap, and every control is placed by
// absolute pixel coordinates within it.
constexpr int kViewWidth = 709;
constexpr int kViewHeight = 567;
constexpr int kBackgroundBitmap = 300;
// String-table ids for the three context-menu entries, loaded with LoadString when the menu opens.
constexpr uint32_t kContextPlayText = 250;
constexpr uint32_t kContextRemoveText = 251;
constexpr uint32_t kContextPropertiesText = 252;

// A transport button's command id, its place on the background and its object name.
struct ButtonPlace {
    int id;
    QRect rect;
    const char* name;
};
// In the order of the view's button indexes: Stop, Play, Pause, Previous, Next.
const ButtonPlace kButtons[] = {
    {command::kStop, {527, 115, 27, 27}, "stopButton"},
    {command::kPlay, {576, 115, 27, 27}, "playButton"},
    {command::kPause, {625, 115, 27, 27}, "pauseButton"},
    {command::kPrevious, {576, 58, 27, 27}, "previousButton"},
    {command::kNext, {625, 58, 27, 27}, "nextButton"},
};
// An LED's place on the background and its object name.
struct LedPlace {
    QRect rect;
    const char* name;
};
// Play LED, Pause LED.
const LedPlace kLeds[] = {{{573, 107, 9, 9}, "playLed"}, {{622, 107, 9, 9}, "pauseLed"}};

// "desc|patterns|desc|patterns||" as Qt's "desc (patterns);;desc (patterns)".
QString QtFilter(std::u16string_view filter)
{
    // Empty parts are skipped, which also drops the trailing "||".
    const QStringList parts = ToQString(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    // Parts are taken in pairs, and a description without patterns is dropped. For example,
    // "DSD|*.dsf;*.dff||" gives "DSD (*.dsf *.dff)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace

CQELDSDPlayerView::CQELDSDPlayerView(CAppConfigData& config, CMainMenu& menu,
                                     const std::vector<std::u16string>& arguments, QWidget* parent)
    : QWidget(parent), config_(config), menu_(menu), list_(new CExListCtrl(this)),
      seekBar_(new CSeekbarSliderCtrl(this)), seekHelper_(this), progress_(new QProgressBar(this)),
      timeText_(new CStatusTextArea(this)), lcd_(new CLcdDisplayAreaCtrl(this)),
      properties_(new CDlgProperty(this))
{
    // A fixed size keeps the absolute layout of OnInitialUpdate valid.
    setFixedSize(kViewWidth, kViewHeight);
    // The controls' names, by which the window's parts can be found.
    list_->setObjectName(QStringLiteral("playlist"));
    seekBar_->setObjectName(QStringLiteral("seekBar"));
    progress_->setObjectName(QStringLiteral("loadProgress"));
    timeText_->setObjectName(QStringLiteral("timeText"));
    lcd_->setObjectName(QStringLiteral("lcd"));
    properties_->setObjectName(QStringLiteral("properties"));
    // buttons_ is filled in kButtons order, so buttons_[i] lines up with kButtons[i] and with the
    // ButtonIndex values.
    for (const ButtonPlace& place : kButtons) {
        buttons_.push_back(new CCustomButton(place.id, this));
        buttons_.back()->setObjectName(QString::fromLatin1(place.name));
    }
    for (const LedPlace& place : kLeds) {
        // Likewise, leds_ follows kLeds, which matches LedIndex.
        leds_.push_back(new CCustomLED(this));
        leds_.back()->setObjectName(QString::fromLatin1(place.name));
    }
    // The application has lent the core its configuration and error sinks; the view adds its own.
    PlayerCore& core = Core();
    if (!core.ready) {
        // The view stands for two of the core's interfaces and the list for two more. The borrowed
        // configuration, error sink and alert sink are those set by the application before the
        // frame was built. When the core is already running, it is not started again.
        CoreStartFrontEnd({this, this, list_, list_, core.config, core.errors, core.alerts}, arguments);
    }
}

CQELDSDPlayerView::~CQELDSDPlayerView()
{
    // The filter was installed on the whole application in OnInitialUpdate. Without its removal,
    // key events would still be routed to a destroyed view.
    qApp->removeEventFilter(this);
}

void CQELDSDPlayerView::OnInitialUpdate()
{
    PlayerCore& core = Core();
    UpdateWindowTitle();

    background_ = LoadSkinBitmap(kBackgroundBitmap);
    seekBar_->SetListener(this);
    // The three rectangles set the slider's geometry and are used by ComputeChannel and
    // MoveToWindowRect.
    seekBar_->SetGeometryRects(ViewRect{212, 127, 488, 157}, ViewRect{179, 125, 521, 157},
                               ViewRect{0, 11, 0, 10});
    seekBar_->ComputeChannel();
    seekBar_->MoveToWindowRect();
    if (!background_.isNull()) {
        seekBar_->SetParentBackground(background_);
    }
    connect(seekBar_, &CSeekbarSliderCtrl::scrolled, this, &CQELDSDPlayerView::OnSeekBarScroll);

    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setGeometry(206, 525, 300, 10);
    // Hidden until a loading report arrives; ShowLoadProgress shows it and hides it again.
    progress_->hide();

    lcd_->LoadBitmaps();
    lcd_->setGeometry(211, 52, 278, 71);
    lcd_->SetParentBackground(background_);

    // Each button takes the rectangle at its own index, so kButtons and buttons_ must keep the
    // same order.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        CCustomButton* button = buttons_[i];
        button->setGeometry(kButtons[i].rect);
        button->SetParentBackground(background_);
        connect(button, &CCustomButton::commandTriggered, this, &CQELDSDPlayerView::OnCommand);
        button->setEnabled(true);
        button->show();
    }
    for (size_t i = 0; i < leds_.size(); ++i) {
        leds_[i]->setGeometry(kLeds[i].rect);
        leds_[i]->SetParentBackground(background_);
        leds_[i]->show();
    }

    // No track is loaded yet, so seeking stays off until a play-start report enables it.
    seekBar_->setEnabled(false);
    timeText_->setGeometry(507, 520, 180, 20);
    timeText_->setText(QStringLiteral("0:00:00 / 0:00:00"));

    list_->SetMinColumnWidth(50);
    // Only files whose extension the core lists as playable or as a playlist are accepted, and
    // none are accepted before the core is ready.
    list_->SetDropFilter([](const std::u16string& path) {
        const PlayerCore& state = Core();
        return state.ready && (CoreHasListedExtension(path, state.playableExtensions) ||
                               CoreHasListedExtension(path, state.playlistExtensions));
    });
    connect(list_, &CExListCtrl::reorderRequested, this, [](int32_t index) {
        if (Core().ready) {
            CoreMoveSelectedRows(index);
        }
    });
    // Queued: the drop's own event handling ends before the files are read.
    connect(
        list_, &CExListCtrl::filesDropped, this,
        [](const QStringList& paths) {
            if (!Core().ready) {
                return;
            }
            std::vector<std::u16string> dropped;
            for (const QString& path : paths) {
                dropped.push_back(ToU16(path));
            }
            CoreDropFiles(dropped);
        },
        Qt::QueuedConnection);
    // A negative row means no row was activated.
    connect(list_, &CExListCtrl::rowActivated, this, [](int32_t row) {
        if (row >= 0 && Core().ready) {
            CorePlayRow(row);
        }
    });
    connect(list_, &CExListCtrl::deleteKeyPressed, this, [] {
        if (Core().ready) {
            CoreRemoveSelectedByKey();
        }
    });
    connect(list_, &CExListCtrl::contextMenuRequested, this, &CQELDSDPlayerView::ShowContextMenu);
    if (core.ready) {
        // When the core is ready, it lays out the list and its column widths. Otherwise only the
        // list's rectangle is set.
        CoreSetupPlaylistView(18, 191, 676, 330, 60, 165, 340, 110);
    } else {
        list_->setGeometry(18, 191, 676, 330);
    }
    ShowTime(0);

    // The player starts in default order with shuffle off, and the menu checks are set to agree.
    PostToPlayer(WM_PLAYER_REPEAT, 0);
    if (!menu_.IsChecked(command::kOrderDefault)) {
        menu_.SetChecked(command::kOrderDefault, true);
    }
    menu_.SetChecked(command::kShuffle, false);
    PostToPlayer(WM_PLAYER_SHUFFLE, 0);

    // Menu checks for the stopped state; UpdateLeds then reads the LEDs from those checks.
    SetPlayChecks(false, true, false);
    UpdateLeds();
    ApplyMenuEnabling(false);
    list_->EnableFileDrop(1);
    qApp->installEventFilter(this);
    // Runs once the controls exist so that the engine takes its output settings now.
    CoreApplyOutputSettings();
}

void CQELDSDPlayerView::MoveToStoredPosition()
{
    QWidget* frame = window();
    // Taken as the title bar's height: frame height minus client height, at least 1 so the strip
    // is never empty.
    const int caption = std::max(1, frame->frameGeometry().height() - frame->geometry().height());
    const QRect strip(config_.x.value, config_.y.value, frame->frameGeometry().width(), caption);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->geometry().intersected(strip);
        // The stored position is used only when some screen shows the full title-bar height over
        // at least 60 pixels of its width. For example, with a 30-pixel title bar, y = -20 leaves
        // 10 pixels on a screen at the top, so the window stays where it was placed.
        if (shown.height() >= caption && shown.width() >= 60) {
            // The stored point is the frame's, as x() and y() report it. move() would place the
            // client area there (the frame is not known before the window manager draws it), and
            // the window would climb by the title bar's height at every start; the shown window
            // asks the window manager to put its frame there instead.
            if (QWindow* handle = frame->windowHandle(); handle != nullptr && frame->isVisible()) {
                handle->setFramePosition(QPoint(config_.x.value, config_.y.value));
            } else {
                frame->move(config_.x.value, config_.y.value);
            }
            return;
        }
    }
}

void CQELDSDPlayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!background_.isNull()) {
        painter.drawImage(0, 0, background_);
    }
}

bool CQELDSDPlayerView::eventFilter(QObject* watched, QEvent* event)
{
    // Up and Down (with Shift, extending the selection) and Ctrl+Home/End always move in the
    // playlist, whichever control has the focus.
    if (event->type() == QEvent::KeyPress && watched != list_ && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto* widget = static_cast<QWidget*>(watched);
        const bool toEnd = (key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            (key->modifiers() & Qt::ControlModifier);
        const bool upDown = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
        // Keys in other top-level windows, and in open menus, keep their usual meaning.
        if ((upDown || toEnd) && widget->window() == window() &&
            !qobject_cast<const QMenu*>(widget)) {
            // The copy carries only type, key and modifiers. It is delivered synchronously, and
            // returning true stops the original.
            QKeyEvent copy(key->type(), key->key(), key->modifiers());
            QCoreApplication::sendEvent(list_, &copy);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CQELDSDPlayerView::PostToPlayer(uint32_t message, uintptr_t wParam)
{
    const PlayerCore& core = Core();
    // Messages are dropped while the core is not ready or has no playback thread.
    if (core.ready && core.player) {
        core.player->Post(message, wParam, 0);
    }
}

QMessageBox::StandardButton CQELDSDPlayerView::Ask(uint32_t stringId, QMessageBox::StandardButtons buttons)
{
    // A box with only an Ok button is a notice; any other set of buttons is asked as a question.
    return ShowViewMessage(
        this, stringId, buttons, buttons == QMessageBox::Ok ? QMessageBox::Information : QMessageBox::Question);
}

bool CQELDSDPlayerView::ConfirmSaving()
{
    const PlayerCore& core = Core();
    const bool modified = core.playlist && core.playlist->Store().IsModified();
    // In CD mode the playlist comes from the disc, so it is never offered for saving.
    if (!modified || cdMode_) {
        return true;
    }
    if (Ask(strings::kPlaylistChanged, QMessageBox::Yes | QMessageBox::No) == QMessageBox::No) {
        // No discards the changes and lets the caller go on.
        return true;
    }
    // Yes lets the caller go on only when the save succeeds; a failed save, or a core that is not
    // ready, returns false.
    return core.ready && CoreSavePlaylist() == kCoreOk;
}

void CQELDSDPlayerView::OnCommand(int id)
{
    // Read once; only core calls check it. Posted messages are checked again inside PostToPlayer.
    const bool ready = Core().ready;
    switch (id) {
    case command::kOpen:
        // A command that replaces the playlist asks about unsaved changes first, and does nothing
        // if saving was wanted but failed.
        if (ConfirmSaving() && ready) {
            CoreOpenFiles();
        }
        break;
    case command::kOpenCd:
        OpenCd();
        break;
    case command::kAddFiles:
        if (ready) {
            CoreAddFiles();
        }
        break;
    case command::kRemove:
        if (ready) {
            CoreRemoveSelected();
        }
        break;
    case command::kNewPlaylist:
        if (ConfirmSaving() && ready) {
            CoreNewPlaylist();
        }
        break;
    case command::kLoadPlaylist:
        if (ConfirmSaving() && ready) {
            CoreLoadPlaylist();
        }
        break;
    case command::kSavePlaylist:
        if (ready) {
            CoreSavePlaylist();
        }
        break;
    case command::kExit:
        if (ConfirmSaving()) {
            emit exitRequested();
        }
        break;
    case command::kStop:
        PostToPlayer(WM_PLAYER_STOP, 1);
        break;
    case command::kPause:
        // Pause is posted only when the core reports a play state other than 0.
        if (Core().playState != 0) {
            PostToPlayer(WM_PLAYER_PAUSE, 1);
        }
        break;
    case command::kPlay:
        PlayWithDevice(false);
        break;
    case command::kPrevious:
        PostToPlayer(WM_PLAYER_PREVIOUS, 1);
        break;
    case command::kNext:
        PostToPlayer(WM_PLAYER_NEXT, 1);
        break;
    case command::kShuffle:
        ToggleShuffle();
        break;
    case command::kOrderDefault:
        // The order commands map to repeat values 0 for default, 2 for repeat playlist and 1 for
        // repeat title.
        SetOrder(id, 0);
        break;
    case command::kOrderRepeatPlaylist:
        SetOrder(id, 2);
        break;
    case command::kOrderRepeatTitle:
        SetOrder(id, 1);
        break;
    case command::kDevice:
        RunConfiguration();
        break;
    case command::kControlPanel:
        OpenControlPanel();
        break;
    case command::kContextPlay:
        PlayWithDevice(true);
        break;
    case command::kContextProperties:
        ShowProperties();
        break;
    default:
        break;
    }
}

void CQELDSDPlayerView::PlayWithDevice(bool selectedRow)
{
    // Without a device the core would refuse silently; the user is told why nothing plays.
    if (config_.device.value.empty()) {
        Ask(strings::kNoOutputDevice, QMessageBox::Ok);
    } else if (Core().ready) {
        CorePlay(selectedRow);
    }
}

void CQELDSDPlayerView::OpenControlPanel()
{
    if (config_.device.value.empty()) {
        Ask(strings::kNoOutputDevice, QMessageBox::Ok);
        return;
    }
    const PlayerCore& core = Core();
    if (!core.ready) {
        return;
    }
    // ALSA cards have no settings window of the driver's: the user is told instead of nothing
    // happening.
    const int32_t result = CoreOpenControlPanel(config_.device.value);
    const std::u16string quoted = u"\"" + config_.device.value + u"\"";
    // ASE_NotPresent gets its own message; any other result except ASE_OK is reported as not
    // available. Without an error sink, nothing is shown.
    if (result == ASE_NotPresent && core.errors != nullptr) {
        core.errors->ReportError((quoted + u" has no control panel of its own.").c_str());
    } else if (result != ASE_OK && core.errors != nullptr) {
        core.errors->ReportError((u"Control Panel: " + quoted + u" is not available.").c_str());
    }
}

void CQELDSDPlayerView::OpenCd()
{
    if (!ConfirmSaving()) {
        return;
    }
    // The dialog receives the list of drives and the function that counts a disc's audio tracks.
    CDlgOpenCD dialog(CDlgOpenCD::FindCdDrives(), &CDlgOpenCD::CountAudioTracks, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The drive is remembered even when the core is not ready, so OnCdRemoved can still match it.
    cdDrive_ = dialog.ChosenDrive();
    if (Core().ready) {
        CoreOpenCd(cdDrive_);
    }
}

void CQELDSDPlayerView::OnCdRemoved(const std::u16string& device)
{
    // Only the drive chosen in OpenCd matters. Any other device, or none chosen, is ignored.
    if (cdDrive_.empty() || device != cdDrive_) {
        return;
    }
    if (cdMode_) {
        // ConfirmSaving returns true at once in CD mode, so the playlist is emptied without a
        // question.
        OnCommand(command::kNewPlaylist);
    }
    cdDrive_.clear();
}

void CQELDSDPlayerView::OnSoundDevicesChanged()
{
    // openConfig_ is set only while the configuration dialog runs modally, so this refresh reaches
    // only an open dialog.
    if (openConfig_ != nullptr) {
        openConfig_->OnDeviceChange();
    }
}

void CQELDSDPlayerView::SetOrder(int id, int32_t order)
{
    // Stored in the configuration and sent to the player; the chosen menu item is checked if it is
    // not already.
    config_.repeatMode.value = order;
    PostToPlayer(WM_PLAYER_REPEAT, static_cast<uintptr_t>(order));
    if (!menu_.IsChecked(id)) {
        menu_.SetChecked(id, true);
    }
    emit orderShown();
}

void CQELDSDPlayerView::ToggleShuffle()
{
    // The menu check holds the shuffle state; the configuration and the player follow it.
    const bool on = !menu_.IsChecked(command::kShuffle);
    menu_.SetChecked(command::kShuffle, on);
    config_.shuffleMode.value = on ? 1 : 0;
    PostToPlayer(WM_PLAYER_SHUFFLE, on ? 1 : 0);
    emit orderShown();
}

void CQELDSDPlayerView::RunConfiguration()
{
    CCoreDeviceProbe probe;
    CDlgConfig dialog(probe, this);
    if (Core().ready) {
        // The output driver is released before the dialog opens.
        CoreReleaseOutputDriver();
    }
    // The dialog works on its own copy, so cancelling leaves config_ unchanged.
    CopyConfigValues(config_, dialog.Config());
    // Points at a stack object; it is cleared right after RunModal, before the dialog is
    // destroyed.
    openConfig_ = &dialog;
    const int result = dialog.RunModal();
    openConfig_ = nullptr;
    if (result != QDialog::Accepted) {
        return;
    }
    CopyConfigValues(dialog.Config(), config_);
    config_.Save();
    // Only an accepted dialog is saved and handed to the engine.
    CoreApplyOutputSettings();
}

void CQELDSDPlayerView::ShowProperties()
{
    // With no selection mark there is no row to describe.
    if (list_->GetSelectionMark() < 0) {
        return;
    }
    TrackDetails details;
    if (!Core().ready || CoreGetTrackDetails(true, &details) != kCoreOk) {
        // A failed lookup shows empty fields rather than leftover values.
        details = TrackDetails{};
    }
    properties_->SetDetails(ToQString(details.displayName), ToQString(details.title),
                            ToQString(details.artist));
    // The properties window is not modal; it is only shown and brought to the front.
    properties_->show();
    properties_->raise();
}

void CQELDSDPlayerView::ShowContextMenu(QPoint globalPosition)
{
    // Suppressed during a drag and when nothing is selected.
    if (list_->IsDragging()) {
        return;
    }
    const size_t selected = list_->GetSelectedRows().size();
    if (selected == 0) {
        return;
    }
    QMenu menu(this);
    // Play and Properties apply to a single row, so they appear only when exactly one row is
    // selected; Remove appears for any selection.
    if (selected == 1) {
        menu.addAction(ToQString(LoadString(kContextPlayText)))->setData(command::kContextPlay);
    }
    menu.addAction(ToQString(LoadString(kContextRemoveText)))->setData(command::kRemove);
    if (selected == 1) {
        menu.addAction(ToQString(LoadString(kContextPropertiesText)))->setData(command::kContextProperties);
    }
    if (const QAction* chosen = menu.exec(globalPosition)) {
        // Each action's data is a command id, so the chosen entry runs through the same OnCommand
        // path as the menu.
        OnCommand(chosen->data().toInt());
    }
}

bool CQELDSDPlayerView::AskFileNames(const FileDialogRequest& request, std::vector<std::u16string>* chosen)
{
    QFileDialog dialog(this, ToQString(request.title), QString(), QtFilter(request.filter));
    dialog.setAcceptMode(request.kind == FileDialogKind::Save ? QFileDialog::AcceptSave
                                                              : QFileDialog::AcceptOpen);
    // Saving accepts a file that does not exist yet; opening needs existing files, one or many as
    // the request says.
    dialog.setFileMode(request.kind == FileDialogKind::Save ? QFileDialog::AnyFile
                       : request.multipleSelection          ? QFileDialog::ExistingFiles
                                                            : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(ToQString(request.defaultExtension));
    if (!request.initialName.empty()) {
        dialog.selectFile(ToQString(request.initialName));
    }
    // Cancelling, or having nowhere to put the result, gives false without touching chosen.
    if (dialog.exec() != QDialog::Accepted || chosen == nullptr) {
        return false;
    }
    chosen->clear();
    for (const QString& file : dialog.selectedFiles()) {
        chosen->push_back(ToU16(file));
    }
    // True only when at least one file was chosen.
    return !chosen->empty();
}

} // namespace sonavel
