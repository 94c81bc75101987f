#pragma once

// Counts the global operator new calls made on the constructing thread while the instance lives, so that
// a background thread's work (a convolution loader, say) never shows up in an audio-thread count.
// The counting replacement of operator new is defined once, in AllocationCounterTests.cpp.
class AllocationCount
{
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount (const AllocationCount&) = delete;
    AllocationCount& operator= (const AllocationCount&) = delete;

    long count() const;

    // False when the counting replacement is not the one in effect, so a count of 0 would prove nothing.
    static bool isAvailable();
};
