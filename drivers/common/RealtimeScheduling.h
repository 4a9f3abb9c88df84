#pragma once

namespace sonavel {

// Gives the calling thread realtime (SCHED_FIFO) priority: directly when the process may, otherwise
// through RealtimeKit, the desktop's service on the system bus that grants it to ordinary users.
// False when neither way works; the thread then keeps its normal priority.
bool RaiseToRealtime();

} // namespace sonavel
