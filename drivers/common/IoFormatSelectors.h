#pragma once

#include "driver-api/AsioDriver.h"

#include <functional>

namespace sonavel {

// Answers the io-format selectors of future() for a driver that plays the formats `plays` accepts:
// kAsioCanDoIoFormat asks, kAsioSetIoFormat switches `current` to a playable format and
// kAsioGetIoFormat tells `current`. Any other selector is ASE_InvalidParameter.
ASIOError AnswerIoFormatSelector(AsioLong selector, void* opt, ASIOIoFormatType& current,
    const std::function<bool(ASIOIoFormatType)>& plays);

} // namespace sonavel
