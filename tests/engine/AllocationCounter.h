#pragma once

#include <cstdint>

namespace sonavel::test {

// Allocations made through operator new by this test program so far.
uint64_t AllocationCount();
// Calls of operator new and of operator delete with memory to free, made on this thread so far.
uint64_t HeapCallsOnThisThread();

} // namespace sonavel::test
