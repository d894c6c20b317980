#pragma once

namespace testing_helpers
{

/** Counts the heap allocations that threads make while they have counting
    switched on: at the C allocator, which operator new also ends in (JUCE's
    own containers allocate with malloc and realloc, not new). Every allocation
    of the process passes the counter, a loaded plug-in bundle's included.

    Link AllocationCounter.cpp into the test executable itself: it replaces the
    allocator's entry points there (or, under a sanitizer, installs the
    sanitizer's allocation hook). */
struct AllocationCounter
{
    /** Switches counting on for the calling thread while it lives. */
    class ScopedCounting
    {
    public:
        ScopedCounting();
        ~ScopedCounting();

        ScopedCounting (const ScopedCounting&) = delete;
        ScopedCounting& operator= (const ScopedCounting&) = delete;
    };

    /** The allocations counted since the last reset, on every thread. */
    static int count();
    static void reset();
};

} // namespace testing_helpers
