#include "drivers/common/IoFormatSelectors.h"

namespace sonavel {

ASIOError AnswerIoFormatSelector(AsioLong selector, void* opt, ASIOIoFormatType& current,
    const std::function<bool(ASIOIoFormatType)>& plays)
{
    auto* format = static_cast<ASIOIoFormat*>(opt);
    switch (selector) {
    case kAsioCanDoIoFormat:
        return format != nullptr && plays(format->FormatType) ? ASE_SUCCESS : ASE_NotPresent;
    case kAsioSetIoFormat:
        if (format == nullptr || !plays(format->FormatType)) {
            return ASE_NotPresent;
        }
        current = format->FormatType;
        return ASE_SUCCESS;
    case kAsioGetIoFormat:
        if (format == nullptr) {
            return ASE_InvalidParameter;
        }
        format->FormatType = current;
        return ASE_SUCCESS;
    default:
        return ASE_InvalidParameter;
    }
}

} // namespace sonavel
