#include "tools/DeviceNames.h"

#include "output/AsioDriverList.h"
#include "output/AsioWrapperImpl.h"
#include "output/DevNameInfo.h"
#include "output/RendererLibrary.h"
#include "platform/Utf.h"

namespace sonavel {

namespace {

// Driver names as loading by name compares them.
constexpr int32_t kLoadableNameSize = 32;

} // namespace

std::vector<std::string> LoadableDeviceNames(const CAsioWrapperImpl& wrapper)
{
    std::vector<std::string> names;
    const AsioDriverList drivers(wrapper.Locations());
    for (int32_t id = 0; id < drivers.Count(); ++id) {
        char name[kLoadableNameSize];
        if (drivers.GetName(id, name, sizeof(name)) == 0) {
            names.emplace_back(name);
        }
    }
    for (const auto& record : wrapper.Renderer().EnumerateDevices()) {
        names.push_back("WASAPI: " + Utf16ToUtf8(RecordText(record.name, std::size(record.name))));
    }
    return names;
}

} // namespace sonavel
