#include "EngineTestSupport.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

// Counts heap allocations made by the test thread while counting is switched on.
namespace
{
    thread_local bool countAllocations = false;
    std::atomic<int> allocationCount { 0 };

    void* allocate (std::size_t size)
    {
        if (countAllocations)
            ++allocationCount;

        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace engine_testing;

namespace
{

struct RealtimeCase
{
    const char* name;
    double sampleRate;
    double bpm;
    int loopChoice;
    juce::int64 start;
    int blockSize;
};

/** Plays blocks through boundaries, pre-roll, fades and ramps; calls the check on every output. */
template <typename Check>
void playThroughEverything (const RealtimeCase& c, Check&& check)
{
    TestPlayHead playHead;
    auto processor = makePreparedProcessor (c.sampleRate, c.blockSize);
    setLoopChoice (*processor, c.loopChoice);
    processor->setPlayHead (&playHead);
    playHead.setPlaying (c.bpm, 4, 4, c.start);

    juce::Random random (23);
    juce::AudioBuffer<float> buffer (2, c.blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 60; ++block)
    {
        if (block % 10 == 3)
            setRangedParameter (*processor, MIX, random.nextFloat(), 1.0f);

        if (block % 10 == 6)
            setRangedParameter (*processor, TIME_ON, block % 20 < 10 ? 0.0f : 1.0f, 1.0f);

        fillWithNoise (buffer, random);

        // Tiny and subnormal input must not leave subnormals behind.
        buffer.setSample (0, 0, 1.0e-40f);
        buffer.setSample (1, c.blockSize - 1, -1.0e-39f);

        countAllocations = true;
        processor->processBlock (buffer, midi);
        countAllocations = false;

        check (buffer);
        playHead.advance (c.blockSize);
    }

    processor->setPlayHead (nullptr);
}

const RealtimeCase realtimeCases[] {
    { "boundaries inside blocks", 44100.0, 900.0, 0, 0, 512 },
    { "pre-roll", 48000.0, 120.0, 0, -20000, 1024 },
    { "period shorter than block", 44100.0, 30000.0, 0, 5, 4096 },
    { "offline block", 44100.0, 470.0, 1, 100, 40000 },
};

TEST (LoopEngineRealtime, ProcessBlockNeverAllocates)
{
    for (const auto& c : realtimeCases)
    {
        allocationCount = 0;
        playThroughEverything (c, [] (const juce::AudioBuffer<float>&) {});
        EXPECT_EQ (allocationCount.load(), 0) << c.name;
    }
}

TEST (LoopEngineRealtime, OutputHoldsOnlyNormalNumbersOrZero)
{
    for (const auto& c : realtimeCases)
    {
        playThroughEverything (c, [&c] (const juce::AudioBuffer<float>& buffer)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const auto kind = std::fpclassify (buffer.getSample (channel, i));
                    ASSERT_TRUE (kind == FP_NORMAL || kind == FP_ZERO) << c.name << " at " << i;
                }
        });
    }
}

} // namespace
