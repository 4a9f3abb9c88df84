#include "tools/AlsaMessages.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace sonavel {

namespace {

std::atomic<std::ostream*> shownOn{nullptr};

void Handle(const char* file, int line, const char* function, int, const char* format, ...)
{
    std::ostream* err = shownOn.load();
    if (err == nullptr) {
        return;
    }
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    *err << "sonavel-cli: ALSA: " << text << " (" << (file != nullptr ? file : "?") << ":" << line << ", "
         << (function != nullptr ? function : "?") << ")" << std::endl;
}

} // namespace

void RouteAlsaMessages(bool debug, std::ostream& err)
{
    shownOn = debug ? &err : nullptr;
    snd_lib_error_set_handler(Handle);
}

} // namespace sonavel
