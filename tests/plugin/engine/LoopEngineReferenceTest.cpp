/*
 * Checks the loop engine against the reference model sample for sample. Comparison gives one noise
 * buffer to the processor and to ReferenceLoopEngine in each block, and plays or bypasses both
 * alike. It mirrors every parameter change into the model by hand. It then requires bit-identical
 * output and the same write, read and crossfade state before the transport moves on. A second test
 * plays one 65,536-sample block on one processor and the same audio in smaller slices on another,
 * and requires the same output and indices.
 */
#include "EngineTestSupport.h"
#include "ReferenceLoopEngine.h"

using namespace engine_testing;

namespace
{

// One parameterised run. start is the transport's first sample position, negative for pre-roll.
// blockSizes repeat in order. randomEvents turns on per-block host events.
struct Scenario
{
    const char* name;
    double sampleRate;
    double bpm;
    int denominator;
    int loopChoice;
    juce::int64 start;
    std::vector<int> blockSizes;
    int numBlocks;
    bool randomEvents;
};

std::ostream& operator<< (std::ostream& os, const Scenario& s) { return os << s.name; }

/** Drives the processor and the naive model through the same blocks and host events. */
class Comparison
{
public:
    // Seeding from the scenario's name gives each scenario its own noise and event sequence, the
    // same on every run built with the same standard library.
    explicit Comparison (const Scenario& s)
        : scenario (s),
          processor (makePreparedProcessor (s.sampleRate, 512)),
          random ((juce::int64) std::hash<std::string>() (s.name))
    {
        setLoopChoice (*processor, s.loopChoice);
        processor->setPlayHead (&playHead);
        playHead.setPlaying (s.bpm, 4, s.denominator, s.start);
        // The model is made after the loop choice and transport are set, from the processor it
        // will shadow.
        model = std::make_unique<ReferenceLoopEngine> (*processor, s.sampleRate);
    }

    ~Comparison() { processor->setPlayHead (nullptr); }

    void run()
    {
        for (int block = 0; block < scenario.numBlocks; ++block)
        {
            if (scenario.randomEvents)
                applyRandomEvent();

            // Block sizes cycle: with { 4096, 1000, 37, 1 }, block 5 is 1,000 samples long.
            const auto n = scenario.blockSizes[(size_t) block % scenario.blockSizes.size()];
            juce::AudioBuffer<float> input (2, n);
            fillWithNoise (input, random);

            // Both sides start from identical copies of the noise, so any later difference comes
            // from processing alone.
            juce::AudioBuffer<float> fromProcessor (input), fromModel (input);

            if (hostBypasses)
            {
                juce::MidiBuffer midi;
                processor->processBlockBypassed (fromProcessor, midi);
                model->processBypassed (fromModel);
            }
            else
            {
                processBlock (*processor, fromProcessor);
                // The model gets the position only through positionForModel, which is empty while
                // the transport is unavailable.
                model->process (fromModel, playHead.positionForModel());
            }

            ASSERT_EQ (firstDifference (fromProcessor, fromModel), -1) << "block " << block << " of " << n;
            // The assertions in expectSameState only return from that helper, so
            // ASSERT_NO_FATAL_FAILURE is what stops the run at the first mismatch.
            ASSERT_NO_FATAL_FAILURE (expectSameState (block));

            // A stopped or unavailable transport does not move, so the next block sees the same
            // position; bypassed blocks still advance.
            if (playHead.info.getIsPlaying() && playHead.available)
                playHead.advance (n);
        }
    }

private:
    void applyRandomEvent()
    {
        // Every block first restores a playing, available, unbypassed transport, so a stop, a
        // hidden position or a bypass lasts exactly one block.
        playHead.available = true;
        playHead.info.setIsPlaying (true);
        hostBypasses = false;

        // Ten of the 40 outcomes act, so about one block in four gets an event.
        switch (random.nextInt (40))
        {
            case 0: case 1: setRanged (MIX, random.nextFloat(), 1.0f); break;
            case 2: setRanged (TIME_ON, random.nextBool() ? 1.0f : 0.0f, 1.0f); break;
            case 3: setRanged (TIME_ON, random.nextFloat(), 1.0f); break;
            // The model keeps its own loopFactor, so the processor's value is copied over straight
            // after the parameter is set.
            case 4: setLoopChoice (*processor, random.nextInt (5)); model->loopFactor = processor->loopFactor; break;
            case 5: playHead.info.setIsPlaying (false); break;
            case 6: playHead.available = false; break;
            // A jump anywhere from 5,000 samples of pre-roll up to 194,999.
            case 7: playHead.info.setTimeInSamples (random.nextInt (200000) - 5000); break;
            case 8: case 9: hostBypasses = true; break;
            default: break;
        }
    }

    void setRanged (const juce::String& paramID, float value, float maximum)
    {
        setRangedParameter (*processor, paramID, value, maximum);
        // The model's ramps do not follow parameters, so each one is given the target the
        // processor's smoother now holds. Any ID other than MIX goes to the on/off ramp.
        auto& ramp = paramID == MIX ? model->mixRamp : model->onOffRamp;
        ramp.setTarget (paramID == MIX ? processor->mixSmoother.target : processor->onOffSmoother.target);
    }

    void expectSameState (int block) const
    {
        ASSERT_EQ (processor->recordBufferLeft->writeIndex, model->writeLeft) << "block " << block;
        ASSERT_EQ (processor->recordBufferRight->writeIndex, model->writeRight) << "block " << block;
        ASSERT_EQ (processor->readIndex, model->readIndex) << "block " << block;
        ASSERT_EQ (processor->isCrossfading, model->isCrossfading) << "block " << block;
        ASSERT_TRUE (sameBits (processor->crossfadeGain, model->crossfadeGain)) << "block " << block;
    }

    Scenario scenario;
    TestPlayHead playHead;
    std::unique_ptr<PloverAudioProcessor> processor;
    std::unique_ptr<ReferenceLoopEngine> model;
    juce::Random random;
    bool hostBypasses = false;
};

class LoopEngineMatchesReference : public ::testing::TestWithParam<Scenario> {};

TEST_P (LoopEngineMatchesReference, SampleForSample)
{
    Comparison comparison (GetParam());
    comparison.run();
}

// 120 bpm 4/4 "1/2" at 44.1 kHz is 44,100 samples; the others are chosen for many
// boundaries, boundaries inside blocks, pre-roll and blocks longer than a chunk.
INSTANTIATE_TEST_SUITE_P (Scenarios, LoopEngineMatchesReference, ::testing::Values (
    Scenario { "half_bar_from_zero", 44100.0, 120.0, 4, 0, 0, { 512 }, 200, false },
    Scenario { "odd_block_sizes", 48000.0, 2000.0, 4, 0, 0, { 4096, 1000, 37, 1 }, 120, false },
    Scenario { "period_shorter_than_block", 44100.0, 30000.0, 4, 0, 17, { 512, 3, 1 }, 150, false },
    Scenario { "one_sample_period", 1.5, 60.0, 1, 1, 0, { 64, 1 }, 40, false },
    Scenario { "pre_roll", 44100.0, 900.0, 4, 0, -3000, { 256, 700 }, 100, false },
    Scenario { "long_pre_roll_long_blocks", 44100.0, 900.0, 4, 1, -40000, { 20000, 65536 }, 4, false },
    Scenario { "odd_tempo_eighths", 96000.0, 1097.3, 8, 2, 5, { 333, 512 }, 150, false },
    Scenario { "offline_blocks", 48000.0, 600.0, 4, 1, 1234, { 20000, 65536, 16384, 300 }, 8, false },
    Scenario { "just_before_boundary", 48000.0, 1200.0, 4, 1, 9600 - 5, { 128 }, 300, false },
    Scenario { "random_events_fast", 44100.0, 2400.0, 4, 0, 0, { 512, 64, 1999 }, 400, true },
    Scenario { "random_events_slow", 48000.0, 300.0, 2, 0, 0, { 1024, 96 }, 300, true }));

//==============================================================================
struct SplitCase
{
    const char* name;
    double bpm;
    int loopChoice;
    juce::int64 start;
    int smallBlock;
};

/** One 65,536-sample block against the same audio in smaller blocks. */
void expectLongBlockMatchesSmallBlocks (const SplitCase& c)
{
    constexpr double sampleRate = 44100.0;
    constexpr int longBlock = 65536;

    juce::Random random (42);
    juce::AudioBuffer<float> input (2, longBlock);
    fillWithNoise (input, random);

    // The two processors have separate play heads. The whole run's head never advances. The split
    // run's head advances after each slice, so every slice starts at its own position.
    TestPlayHead wholeHead, splitHead;
    auto whole = makePreparedProcessor (sampleRate);
    auto split = makePreparedProcessor (sampleRate);

    for (auto* p : { whole.get(), split.get() })
        setLoopChoice (*p, c.loopChoice);

    whole->setPlayHead (&wholeHead);
    split->setPlayHead (&splitHead);
    wholeHead.setPlaying (c.bpm, 4, 4, c.start);
    splitHead.setPlaying (c.bpm, 4, 4, c.start);

    juce::AudioBuffer<float> wholeOutput (input);
    processBlock (*whole, wholeOutput);

    juce::AudioBuffer<float> splitOutput (input);

    for (int offset = 0; offset < longBlock; offset += c.smallBlock)
    {
        // This AudioBuffer refers to the channel data from offset on without copying, so each
        // slice is processed in place inside splitOutput. 65,536 is a multiple of every case's
        // smallBlock, so the slices tile it exactly.
        juce::AudioBuffer<float> part (splitOutput.getArrayOfWritePointers(), 2, offset, c.smallBlock);
        processBlock (*split, part);
        splitHead.advance (c.smallBlock);
    }

    EXPECT_EQ (firstDifference (wholeOutput, splitOutput), -1) << c.name;
    EXPECT_EQ (whole->recordBufferLeft->writeIndex, split->recordBufferLeft->writeIndex) << c.name;
    EXPECT_EQ (whole->readIndex, split->readIndex) << c.name;

    whole->setPlayHead (nullptr);
    split->setPlayHead (nullptr);
}

TEST (LoopEngineLongBlocks, SplitIntoChunksLikeSmallerHostBlocks)
{
    // Small blocks only sound the same where every boundary starts a small block
    // too (a boundary re-records its whole block); chunks of 16,384 always do.
    const SplitCase cases[] {
        { "four_bars_from_zero_in_512", 120.0, 3, 0, 512 },
        { "boundaries_inside_in_16384", 470.0, 1, 777, 16384 },
        { "pre_roll_in_16384", 470.0, 0, -30000, 16384 },
    };

    for (const auto& c : cases)
        expectLongBlockMatchesSmallBlocks (c);
}

} // namespace
