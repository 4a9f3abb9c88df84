/*
 * Opens the renderer shared library from the program folder and fills a table of function pointers
 * by looking up each export by name. dlsym gives null for a name the library lacks, so a slot can
 * be empty even when the library loaded. An empty folder or a failed open leaves module_ null and
 * the table unbound. Callers check Loaded or a slot before calling through the table, as
 * EnumerateDevices does. RecordText turns a fixed-size UTF-16 field of a device record into a
 * string.
 */
#include "output/RendererLibrary.h"

#include <dlfcn.h>

#include <algorithm>

namespace sonavel {

namespace {

// Casts dlsym's result to the slot's own function-pointer type, so each binding line needs no cast
// of its own.
template <typename Fn>
void Bind(void* module, const char* name, Fn& slot)
{
    slot = reinterpret_cast<Fn>(dlsym(module, name));
}

} // namespace

RendererLibrary::RendererLibrary(const std::filesystem::path& programFolder)
{
    // With an empty folder no library is looked for, module_ stays null and Loaded reports false.
    if (programFolder.empty()) {
        return;
    }
    // Kept mapped, like the driver modules: the library brings in ALSA, whose process-wide state
    // (its parsed configuration, the plug-in folder it looked up) would otherwise be unmapped
    // with it while still referenced.
    module_ = dlopen((programFolder / kRendererLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // A library that cannot be opened leaves every slot unbound, so later users find nothing to
    // call.
    if (module_ == nullptr) {
        return;
    }
    Bind(module_, "Init", table_.Init);
    Bind(module_, "Exit", table_.Exit);
    Bind(module_, "Start", table_.Start);
    Bind(module_, "Stop", table_.Stop);
    Bind(module_, "GetChannels", table_.GetChannels);
    Bind(module_, "GetLatencies", table_.GetLatencies);
    Bind(module_, "GetBufferSize", table_.GetBufferSize);
    Bind(module_, "CanSampleRate", table_.CanSampleRate);
    Bind(module_, "GetSampleRate", table_.GetSampleRate);
    Bind(module_, "SetSampleRate", table_.SetSampleRate);
    Bind(module_, "GetClockSources", table_.GetClockSources);
    Bind(module_, "SetClockSource", table_.SetClockSource);
    Bind(module_, "GetSamplePosition", table_.GetSamplePosition);
    Bind(module_, "GetChannelInfo", table_.GetChannelInfo);
    Bind(module_, "CreateBuffers", table_.CreateBuffers);
    Bind(module_, "DisposeBuffers", table_.DisposeBuffers);
    Bind(module_, "ControlPanel", table_.ControlPanel);
    Bind(module_, "Future", table_.Future);
    Bind(module_, "OutputReady", table_.OutputReady);
    Bind(module_, "EnumerateWASAPIDevices", table_.EnumerateWASAPIDevices);
    Bind(module_, "SelectWASAPIDevice", table_.SelectWASAPIDevice);
    Bind(module_, "GetSelectedFlags", table_.GetSelectedFlags);
}

RendererLibrary::~RendererLibrary()
{
    if (module_ != nullptr) {
        dlclose(module_);
    }
}

std::vector<WasapiDeviceRecord> RendererLibrary::EnumerateDevices() const
{
    // Sized to the full maximum first, because the library fills a caller-supplied array of that
    // many records and reports how many it wrote through count.
    std::vector<WasapiDeviceRecord> records(kWasapiEnumerateMax);
    int32_t count = 0;
    // A missing export and a zero return both mean no devices, so the result is an empty vector.
    if (table_.EnumerateWASAPIDevices == nullptr ||
        table_.EnumerateWASAPIDevices(records.data(), kWasapiEnumerateMax, &count) == 0) {
        return {};
    }
    // The reported count is clamped before trimming, so a negative or oversized count cannot
    // resize past the records allocated. For example, if the maximum were 64 and count came back
    // 70, 64 records are kept; -3 keeps none.
    records.resize(static_cast<size_t>(std::clamp(count, 0, kWasapiEnumerateMax)));
    return records;
}

std::u16string RecordText(const char16_t* field, size_t capacity)
{
    // Scans at most capacity units, so a field filled to its end without a terminating zero yields
    // capacity characters and is never read past.
    size_t length = 0;
    while (length < capacity && field[length] != u'\0') {
        ++length;
    }
    return std::u16string(field, length);
}

} // namespace sonavel
