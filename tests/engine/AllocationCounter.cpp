#include "tests/engine/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> gAllocations{0};
thread_local uint64_t tHeapCalls = 0;
} // namespace

// Replaces the global allocation functions of this program so tests can show that a path
// allocates and frees nothing.
void* operator new(size_t size)
{
    ++gAllocations;
    ++tHeapCalls;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    if (p != nullptr) {
        ++tHeapCalls;
    }
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}

namespace sonavel::test {

uint64_t AllocationCount()
{
    return gAllocations.load();
}

uint64_t HeapCallsOnThisThread()
{
    return tHeapCalls;
}

} // namespace sonavel::test
