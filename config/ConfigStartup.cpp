/*
 * Builds the configuration the program starts with, and picks a first playback device when none is
 * set.
 */
#include "config/ConfigStartup.h"

#include "config/AppConfigDataIniFileBackend.h"
#include "config/ConfigLocation.h"

#include <algorithm>

namespace sonavel {

std::shared_ptr<CAppConfigData> LoadStartupConfig(const std::filesystem::path& folder)
{
    auto config = std::make_shared<CAppConfigData>();
    if (!folder.empty() && PrepareConfigFolder(folder)) {
        config->SetBackend(std::make_shared<CAppConfigDataIniBackend>(folder / kConfigFileName));
    }
    // Defaults are set before Load, so keys missing from the file keep their default values.
    config->ResetToDefaults();
    config->Load();
    config->mp3Gapless.Reset();
    config->thrGapless.Reset();
    return config;
}

std::shared_ptr<CAppConfigData> LoadStartupConfig()
{
    return LoadStartupConfig(ConfigFolderPath());
}

bool ChooseDefaultDevice(CAppConfigData& config, const std::vector<std::u16string>& deviceNames)
{
    if (!config.device.value.empty() || deviceNames.empty()) {
        return false;
    }
    // Ordinal order compares UTF-16 code units, so of USB and HDMI, HDMI is chosen.
    config.device.value = *std::min_element(deviceNames.begin(), deviceNames.end());
    config.Save();
    return true;
}

} // namespace sonavel
