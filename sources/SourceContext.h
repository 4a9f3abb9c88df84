#pragma once

#include "sources/ScsiTransport.h"

#include <functional>
#include <memory>

namespace sonavel {

class CPluginCtrl;

// Makes the transport of one CD source: each source opens the drive's device node itself, so each
// gets a transport of its own.
using CdTransportFactory = std::function<std::shared_ptr<IScsiTransport>()>;

inline std::shared_ptr<IScsiTransport> MakeSgIoTransport()
{
    return std::make_shared<SgIoTransport>();
}

// What the sources are made with: the plug-in registry that plug-in files (and cue sheets naming
// them) are read through, and how a CD source reaches its drive. The player core owns one and
// hands it to the places that create sources.
struct SourceContext {
    std::shared_ptr<CPluginCtrl> plugins;
    CdTransportFactory cdTransport = MakeSgIoTransport;
};

} // namespace sonavel
