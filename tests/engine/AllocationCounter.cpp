#include "tests/engine/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> gAllocations{0};
thread_local uint64_t tHeapCalls = 0;

void* Allocate(size_t size) noexcept
{
    ++gAllocations;
    ++tHeapCalls;
    return std::malloc(size == 0 ? 1 : size);
}

void Free(void* p) noexcept
{
    if (p != nullptr) {
        ++tHeapCalls;
    }
    std::free(p);
}

} // namespace

// Replaces the global allocation functions of this program, every form that a sanitizer's runtime
// would otherwise pair with its own, so tests can show that a path allocates and frees nothing.
void* operator new(size_t size)
{
    if (void* p = Allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](size_t size)
{
    return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* p) noexcept
{
    Free(p);
}

void operator delete[](void* p) noexcept
{
    Free(p);
}

void operator delete(void* p, size_t) noexcept
{
    Free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    Free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Free(p);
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
