#pragma once

namespace sonavel {

class ConsoleView;

// Waits while the player core plays, until the play order ends, `q` is pressed on the terminal or a
// stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) arrives; the two last stop playback cleanly
// first. Ctrl+Z (SIGTSTP) pauses, stops the process as a job and plays on when it continues. Keys
// on a terminal drive the core as the desktop program's buttons do. Returns the exit
// status: 128 + the signal's number after a signal, else 0 when no error was reported and no file
// was skipped (`skipped`), 1 otherwise.
int PlayUntilStopped(ConsoleView& view, int skipped);

} // namespace sonavel
