#pragma once

#include <ostream>

namespace sonavel {

// The ALSA library prints its own diagnostics ("ALSA lib pcm.c:2664:(snd_pcm_open_noupdate) ...")
// on stderr by default; the drivers report what failed as the player's errors, so those lines are
// dropped, or with `debug` shown on err as the program's own diagnostics. The handler is the
// library's one for the whole process, so the driver modules loaded later use it too.
void RouteAlsaMessages(bool debug, std::ostream& err);

} // namespace sonavel
