#include "AllocationCounter.h"
#include "EngineTestSupport.h"
#include "TestHelpers.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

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

constexpr int numBlocks = 60;
constexpr int audioThreadTimeoutMs = 120000;

/** What the host automates before one block: a normalised value for each parameter. */
struct Automation
{
    float onOff, mix, loop;
};

/** Every parameter changes on every block: the mix anywhere, the on/off switch
    about on or about off in phases of ten blocks (so its ramp runs), the loop
    choice to and fro within the case's choice (so the period stays), and now and
    then one of them gets a value no host should send. */
Automation automationFor (int block, int loopChoice, juce::Random& random)
{
    const auto wobble = 0.001f * (float) (block % 2);
    Automation a { (block / 10) % 2 == 0 ? 1.0f - wobble : wobble,
                   random.nextFloat(),
                   (float) loopChoice / 4.0f + 0.01f * (float) (block % 2) };

    if (block % 7 == 5)
    {
        const float nonFinite[] { std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity() };
        float* targets[] { &a.onOff, &a.mix, &a.loop };
        *targets[(block / 7) % 3] = nonFinite[(block / 21) % 3];
    }

    return a;
}

void automate (PloverAudioProcessor& processor, const Automation& a)
{
    processor.state.findParameter (TIME_ON)->setValue (a.onOff);
    processor.state.findParameter (MIX)->setValue (a.mix);
    processor.state.findParameter (LOOP)->setValue (a.loop);
}

/** The host bypasses one block in ten, so the bypass path runs between played blocks. */
bool isBypassedByHost (int block) { return block % 10 == 9; }

/** Plays blocks through boundaries, pre-roll, fades and ramps on an audio thread of
    its own, with host automation right before each block as JUCE's VST3 client
    delivers it, while this thread runs the message loop as a host's would. Calls
    the check on every output of a played block, on the audio thread. */
template <typename Check>
void playThroughEverything (const RealtimeCase& c, Check&& check)
{
    TestPlayHead playHead;
    auto processor = makePreparedProcessor (c.sampleRate, c.blockSize);
    setLoopChoice (*processor, c.loopChoice);
    processor->setPlayHead (&playHead);
    playHead.setPlaying (c.bpm, 4, 4, c.start);
    std::atomic<bool> finished { false };

    std::thread audioThread ([&]
    {
        juce::Random random (23);
        juce::AudioBuffer<float> buffer (2, c.blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < numBlocks; ++block)
        {
            fillWithNoise (buffer, random);

            // Tiny and subnormal input must not leave subnormals behind.
            buffer.setSample (0, 0, 1.0e-40f);
            buffer.setSample (1, c.blockSize - 1, -1.0e-39f);
            const auto automation = automationFor (block, c.loopChoice, random);

            {
                const testing_helpers::AllocationCounter::ScopedCounting counting;
                automate (*processor, automation);

                if (isBypassedByHost (block))
                    processor->processBlockBypassed (buffer, midi);
                else
                    processor->processBlock (buffer, midi);
            }

            // A bypassed block hands back the host's own input, subnormals included.
            if (! isBypassedByHost (block))
                check (buffer);
            playHead.advance (c.blockSize);
        }

        finished = true;
    });

    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return finished.load(); }, audioThreadTimeoutMs)) << c.name;
    audioThread.join();
    processor->setPlayHead (nullptr);
}

const RealtimeCase realtimeCases[] {
    { "boundaries inside blocks", 44100.0, 900.0, 0, 0, 512 },
    { "pre-roll", 48000.0, 120.0, 0, -20000, 1024 },
    { "period shorter than block", 44100.0, 30000.0, 0, 5, 4096 },
    { "offline block", 44100.0, 470.0, 1, 100, 40000 },
};

TEST (LoopEngineRealtime, AutomationAndProcessingNeverAllocate)
{
    for (const auto& c : realtimeCases)
    {
        testing_helpers::AllocationCounter::reset();
        playThroughEverything (c, [] (const juce::AudioBuffer<float>&) {});

        // Nothing in the framework either: a change off the message thread posts no
        // message, so JUCE's message queue never grows its storage on this thread.
        EXPECT_EQ (testing_helpers::AllocationCounter::count(), 0) << c.name;
    }
}

TEST (LoopEngineRealtime, TheAllocationCountSeesBothAllocators)
{
    testing_helpers::AllocationCounter::reset();

    std::thread probe ([]
    {
        void* volatile block = nullptr;
        int* volatile object = nullptr;

        {
            const testing_helpers::AllocationCounter::ScopedCounting counting;
            block = std::malloc (16);
            object = new int (1);
        }

        std::free (block);
        delete object;
    });
    probe.join();

    EXPECT_EQ (testing_helpers::AllocationCounter::count(), 2);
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
