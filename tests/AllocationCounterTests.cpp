#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
// These two belong to the thread, not to an instance, so instances on one thread share them: a
// second one restarts the tally, and its destructor stops the counting for the first as well.
thread_local bool countingHere = false;
thread_local long allocationsHere = 0;

void noteAllocation() noexcept
{
    if (countingHere)
        ++allocationsHere;
}

void* allocate (std::size_t size)
{
    noteAllocation();
    // malloc may return null for a size of 0, which would pass for exhaustion here, so such a
    // request asks for one byte.
    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    // posix_memalign rejects alignments below a pointer's size: with 8-byte pointers, a request
    // for 4 is raised to 8.
    const auto align = std::max (sizeof (void*), (std::size_t) alignment);
    void* memory = nullptr;
    if (posix_memalign (&memory, align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return memory;
}

void* allocateOrNull (std::size_t size) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
#ifndef __cpp_sized_deallocation
// <new> declares the sized forms only with sized deallocation on (clang's default is off); they
// are replaced all the same.
void operator delete (void* memory, std::size_t) noexcept;
void operator delete[] (void* memory, std::size_t) noexcept;
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept;
#endif

void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }

AllocationCount::AllocationCount()
{
    allocationsHere = 0;
    countingHere = true;
}

AllocationCount::~AllocationCount()
{
    countingHere = false;
}

long AllocationCount::count() const
{
    return allocationsHere;
}

bool AllocationCount::isAvailable()
{
    // Stored through a volatile pointer, so the optimiser cannot drop the pair.
    static int* volatile sink = nullptr;
    const AllocationCount probe;
    sink = new int (1);
    delete sink;
    return probe.count() == 1;
}

TEST (AllocationCounter, CountsAllocationsOnItsOwnThreadOnly)
{
    ASSERT_TRUE (AllocationCount::isAvailable()) << "another replacement of operator new is linked in";

    static int* volatile sink = nullptr;
    long allocations = 0;
    std::thread other;
    {
        const AllocationCount count;
        sink = new int (3);
        delete sink;
        sink = new int[8];
        delete[] sink;
        // Read before the thread starts, since creating a std::thread may allocate on this thread.
        // That leaves the int and the array, hence 2.
        allocations = count.count();
        other = std::thread ([] { sink = new int (4); delete sink; });
        other.join();
        EXPECT_LE (count.count() - allocations, 1) << "at most the thread's own state, never its work";
    }
    EXPECT_EQ (allocations, 2);
}
