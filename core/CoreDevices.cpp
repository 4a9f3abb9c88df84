/*
 * Provides the device-facing core calls: listing output devices and plug-ins, probing a device,
 * opening its control panel, mapping a device name to an ALSA device, and releasing the shared
 * output driver. Probes and the control panel go through WithDevice. WithDevice builds a temporary
 * wrapper from the shared driver's locations, or from the system locations when no driver exists
 * yet. The list calls report failure through kCore codes and change nothing on failure.
 */
#include "core/PlayerCore.h"

#include "output/AsioDriverList.h"
#include "output/AsioWrapperImpl.h"
#include "output/DevNameInfo.h"
#include "output/OutputLocations.h"
#include "platform/Utf.h"
#include "plugin-host/PluginCtrl.h"

#include <functional>

namespace sonavel {

namespace {

// Loads and initialises the named device on a wrapper of its own, so that a check never disturbs
// the device the playback thread has open, runs `use` and releases the device again.
bool WithDevice(const std::u16string& name, const std::function<bool(CAsioWrapperImpl&)>& use)
{
    if (name.empty()) {
        return false;
    }
    CAsioWrapperImpl wrapper(Core().outputDriver ? Core().outputDriver->Locations() : OutputLocations::System());
    ASIODriverInfo info{};
    // The short-circuit order matters: Init runs only after a successful load, and `use` runs only
    // after Init returns ASE_OK. Any failure yields false without calling `use`.
    const bool used = wrapper.LoadDriver(name) && wrapper.Init(&info) == ASE_OK && use(wrapper);
    // Exit runs on every path past the empty-name check, even when loading failed.
    wrapper.Exit();
    return used;
}

} // namespace

int32_t CoreCreateDeviceList(std::unique_ptr<CDevNameInfo>* out)
{
    if (out == nullptr) {
        return kCoreNullArgument;
    }
    PlayerCore& core = Core();
    if (!core.outputDriver) {
        return kCoreRefused;
    }
    auto list = std::make_unique<CDevNameInfo>();
    // When this returns an error code, the new list is dropped and *out keeps its previous value.
    const int32_t result = GetDeviceList(list.get(), core.debugMode, *core.outputDriver);
    if (result != kCoreOk) {
        return result;
    }
    *out = std::move(list);
    return kCoreOk;
}

int32_t CoreCreatePluginList(std::vector<PluginListItem>* out)
{
    if (out == nullptr) {
        return kCoreNullArgument;
    }
    PlayerCore& core = Core();
    if (!core.sources.plugins) {
        return kCoreRefused;
    }
    // The plug-ins are reloaded so the list reflects what is installed now, and the caller's
    // vector is then replaced wholesale.
    core.sources.plugins->Load();
    out->clear();
    for (const PluginRecord& record : core.sources.plugins->Records()) {
        out->push_back({record.name, record.extensions, record.version});
    }
    return kCoreOk;
}

bool CoreTestDevice(const std::u16string& name)
{
    return WithDevice(name, [](CAsioWrapperImpl& wrapper) {
        AsioLong inputs = 0;
        AsioLong outputs = 0;
        // A device counts as usable only if it reports at least one output channel; the input
        // count is ignored.
        return wrapper.GetChannels(&inputs, &outputs) == ASE_OK && outputs > 0;
    });
}

int32_t CoreOpenControlPanel(const std::u16string& name)
{
    // The value stays at this when WithDevice stops before reaching the lambda, for example on an
    // empty name or a failed load or Init.
    ASIOError result = kControlPanelUnavailable;
    WithDevice(name, [&result](CAsioWrapperImpl& wrapper) {
        result = wrapper.ControlPanel();
        // The panel's own result travels through `result`, so the lambda always reports success to
        // WithDevice.
        return true;
    });
    return result;
}

std::optional<std::string> CoreAlsaDeviceOf(const std::u16string& name)
{
    const PlayerCore& core = Core();
    if (name.empty() || !core.outputDriver) {
        return std::nullopt;
    }
    // The driver list is built from the same locations the shared driver uses and is queried with
    // the UTF-8 form of the name.
    return AsioDriverList(core.outputDriver->Locations()).AlsaDeviceOf(Utf16ToUtf8(name));
}

void CoreReleaseOutputDriver()
{
    PlayerCore& core = Core();
    // The driver is released only when the core is initialised and stopped (playState 0); while
    // playing or paused it stays open.
    if (core.ready && core.outputDriver && core.playState == 0) {
        core.outputDriver->Exit();
    }
}

} // namespace sonavel
