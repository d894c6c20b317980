/*
 * Tests the loop engine's behaviour from outside, mostly by exact comparison. EngineRig owns a
 * prepared processor, its transport and a 2x upsampler that process() feeds the same input, so
 * tests can predict what the engine records. fillRecordings seeds the record buffers with known
 * values such as marker(j), so each output sample shows which index it was read from. The tests
 * cover where boundaries fall, the recorded cycle and its crossfades, mix ramps, blocks the engine
 * must leave untouched, and appends near the record buffer's end.
 */
#include "EngineTestSupport.h"
#include "ReferenceLoopEngine.h"

using namespace engine_testing;

namespace
{

constexpr int blockSize = 512;

// Record-buffer sample j holds j * 2^-23: exact, and unique for every index.
float marker (juce::int64 index) { return (float) index * (1.0f / 8388608.0f); }

/** A processor with its own transport, plus an upsampler that follows the same
    input, so recorded material can be checked without reading the engine's code. */
class EngineRig
{
public:
    // One oversampling stage doubles the rate, so process() returns twice the block's samples,
    // matching the 2 * blockSize write indices the tests expect. The upsampler keeps filter state
    // and only sees blocks passed through process(). Blocks given to processBlock directly leave
    // it behind.
    explicit EngineRig (double sampleRate = 44100.0)
        : processor (makePreparedProcessor (sampleRate, blockSize)),
          upsampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true)
    {
        upsampler.initProcessing ((size_t) PloverAudioProcessor::maxBlockSize);
        processor->setPlayHead (&playHead);
    }

    ~EngineRig() { processor->setPlayHead (nullptr); }

    void play (double bpm, int denominator, int loopChoice, juce::int64 position)
    {
        setLoopChoice (*processor, loopChoice);
        playHead.setPlaying (bpm, 4, denominator, position);
    }

    /** Runs one playing block and returns the upsampled input the engine recorded. */
    juce::AudioBuffer<float> process (juce::AudioBuffer<float>& buffer)
    {
        // Copied first, because processBlock replaces the buffer's contents with the output.
        juce::AudioBuffer<float> input (buffer);
        processBlock (*processor, buffer);
        // The transport moves after the block, so the next call starts where this one ended.
        playHead.advance (buffer.getNumSamples());

        // Only the first two channels are upsampled, so buffers need at least two.
        const auto stereo = juce::dsp::AudioBlock<const float> (input).getSubsetChannelBlock (0, 2);
        const auto up = upsampler.processSamplesUp (stereo);
        juce::AudioBuffer<float> result (2, (int) up.getNumSamples());
        juce::dsp::AudioBlock<float> (result).copyFrom (up);
        return result;
    }

    void fillRecordings (const std::function<float (juce::int64)>& valueAt)
    {
        // Writes every index below length in both channels and leaves writeIndex as it was.
        for (auto* recording : { processor->recordBufferLeft.get(), processor->recordBufferRight.get() })
            for (int j = 0; j < recording->length; ++j)
                recording->data[(size_t) j] = valueAt (j);
    }

    TestPlayHead playHead;
    std::unique_ptr<PloverAudioProcessor> processor;
    juce::dsp::Oversampling<float> upsampler;
};

/** Gains of successive crossfade steps, accumulated as the engine does. */
std::vector<float> crossfadeGains()
{
    std::vector<float> gains;
    float gain = 0.0f;

    // gains[k] is the float sum of k steps of 0.01, which need not equal k * 0.01f bit for bit.
    // The tests compare with ASSERT_EQ, so the sum is kept; gains[0] is 0.
    for (int k = 0; k < 100; ++k, gain += 0.01f)
        gains.push_back (gain);

    return gains;
}

//==============================================================================
struct PeriodCase
{
    double sampleRate;
    int denominator;
    int loopChoice;
    juce::int64 expectedPeriod;
};

TEST (LoopEnginePeriod, BoundaryFallsWhereTempoAndLengthPutIt)
{
    // At 120 bpm a 4/4 bar lasts two seconds, which is 88,200 samples at 44.1 kHz. So "4 Bars" is
    // 352,800 samples and "1/2" is 44,100.
    const PeriodCase cases[] {
        { 44100.0, 4, 3, 352800 },  // "4 Bars"
        { 44100.0, 4, 0, 44100 },   // "1/2"
        { 48000.0, 4, 1, 96000 },   // "1 Bar"
        { 44100.0, 8, 1, 176400 },  // eighths count double
    };

    constexpr int boundaryAt = 450;

    for (const auto& c : cases)
    {
        EngineRig rig (c.sampleRate);
        rig.fillRecordings (marker);
        // Starting at N - 450 puts the boundary on sample 450; with N = 44,100 the block starts at
        // position 43,650.
        rig.play (120.0, c.denominator, c.loopChoice, c.expectedPeriod - boundaryAt);

        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        rig.process (silence);

        const auto* out = silence.getReadPointer (0);
        // Before the boundary the previous cycle plays on; at it the fade starts
        // from that cycle's continuation at index N, against fresh silence.
        EXPECT_EQ (out[boundaryAt - 1], marker (c.expectedPeriod - 1)) << c.expectedPeriod;
        EXPECT_EQ (out[boundaryAt], marker (c.expectedPeriod)) << c.expectedPeriod;
        // A boundary re-records its whole block from index 0, which is 2 x 512 upsampled samples.
        // That leaves the markers at N - 1 and N intact for the checks above.
        EXPECT_EQ (rig.processor->recordBufferLeft->writeIndex, 2 * blockSize);
        // Only 62 of the fade's 100 steps fit after sample 450, so it is still running.
        EXPECT_TRUE (rig.processor->isCrossfading);
    }
}

//==============================================================================
TEST (LoopEngineCycle, FirstCycleReplaysTheUpsampledInputAtHalfSpeed)
{
    EngineRig rig;
    rig.play (120.0, 4, 0, 0);

    constexpr int numBlocks = 8;
    // A slope of 2^-16 per input sample keeps every ramp value exact in float across these 4,096
    // samples.
    constexpr float slope = 1.0f / 65536.0f;
    const auto gains = crossfadeGains();
    // The upsampler's delay shifts the recorded ramp later; input times before it are expected as
    // 0.
    const auto latency = rig.upsampler.getLatencyInSamples();

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int i = 0; i < blockSize; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, (float) (block * blockSize + i) * slope);

        const auto firstBlockUp = rig.process (buffer);

        if (block == 0)
        {
            // The whole first block is recorded from index 0 at the boundary on
            // sample 0, and the first 100 samples fade in from the cleared buffer.
            for (int i = 0; i < 2 * blockSize; ++i)
                ASSERT_EQ (rig.processor->recordBufferLeft->data[(size_t) i], firstBlockUp.getSample (0, i)) << i;

            for (int i = 0; i < 100; ++i)
                ASSERT_EQ (buffer.getSample (0, i), gains[(size_t) i] * firstBlockUp.getSample (0, i) + (1.0f - gains[(size_t) i]) * 0.0f) << i;
        }

        // Output sample j is recorded sample j, i.e. input time j / 2.
        for (int i = block == 0 ? 100 : 0; i < blockSize; ++i)
        {
            const auto j = block * blockSize + i;
            // For j = 1,000 the expected input time is 500 - latency. The tolerance of two input
            // steps absorbs the filter's small departure from the straight ramp.
            const auto inputTime = (float) j / 2.0f - latency;
            ASSERT_NEAR (buffer.getSample (1, i), juce::jmax (0.0f, inputTime) * slope, 2.0f * slope) << j;
        }
    }
}

TEST (LoopEngineCycle, BlockWithoutBoundaryIsRecordedBeforeItIsPlayed)
{
    // Starting mid-cycle on an empty recording: the block lands at index 0 first,
    // so positions 300..811 already hear this block's own (upsampled) input.
    constexpr int start = 300;

    EngineRig rig;
    rig.play (120.0, 4, 0, start);

    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillWithNoise (buffer, random);
    const auto up = rig.process (buffer);

    for (int i = 0; i < blockSize; ++i)
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (buffer.getSample (channel, i), up.getSample (channel, start + i)) << i;

    // No boundary falls in positions 300..811 of the 44,100-sample period, so no fade starts, yet
    // the block is still appended as 1,024 upsampled samples.
    EXPECT_EQ (rig.processor->recordBufferRight->writeIndex, 2 * blockSize);
    EXPECT_FALSE (rig.processor->isCrossfading);
}

TEST (LoopEngineCycle, SeveralBoundariesInOneBlockEachRestartTheCycle)
{
    // 240 bpm, "1/2" in 4/4: the period is half the sample rate, here 100 samples.
    EngineRig rig (200.0);
    rig.play (240.0, 4, 0, 0);

    juce::Random random (3);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillWithNoise (buffer, random);
    const auto up = rig.process (buffer);

    // Each boundary's first sample is the old continuation at index N, which the
    // block's own recording has already overwritten.
    for (int boundary = 0; boundary < blockSize; boundary += 100)
        EXPECT_EQ (buffer.getSample (0, boundary), up.getSample (0, 100)) << boundary;

    // Boundaries sit on samples 0, 100, 200, 300, 400 and 500. The last one leaves 12 samples, so
    // its fade is still running and readIndex is 100 + 12.
    EXPECT_TRUE (rig.processor->isCrossfading);
    EXPECT_EQ (rig.processor->readIndex, 100 + (blockSize - 500));
    EXPECT_EQ (rig.processor->recordBufferLeft->writeIndex, 2 * blockSize);
}

TEST (LoopEngineCycle, PreRollCountsAsTheStartOfACycleOnEverySample)
{
    constexpr juce::int64 period = 44100;
    constexpr int preRoll = 300;

    EngineRig rig;
    // Only indices N and N + 1 are non-zero, so each output names its source: 0.75 for N, 0.5 for
    // N + 1.
    rig.fillRecordings ([] (juce::int64 j) { return j == period ? 0.75f : (j == period + 1 ? 0.5f : 0.0f); });
    rig.play (120.0, 4, 0, -preRoll);

    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    rig.process (silence);

    // Positions -300 through 0 each restart the cycle, so all 301 samples read index N at fade
    // step 0, whose gain is 0.
    for (int i = 0; i <= preRoll; ++i)
        ASSERT_EQ (silence.getSample (1, i), 0.75f) << i;

    // Position 1 is the fade's first real step: gain 0.01 on the newly recorded silence and 0.99
    // on index N + 1.
    EXPECT_EQ (silence.getSample (1, preRoll + 1), 0.01f * 0.0f + (1.0f - 0.01f) * 0.5f);
    EXPECT_FALSE (rig.processor->isCrossfading);
    // The fade began at position 0 and finished within the block's 212 positions, leaving
    // readIndex at N + 100.
    EXPECT_EQ (rig.processor->readIndex, period + 100);
    EXPECT_EQ (rig.processor->recordBufferLeft->writeIndex, 2 * blockSize);
}

TEST (LoopEngineCycle, CrossfadeRunsHundredStepsAcrossTheBlockEnd)
{
    constexpr juce::int64 period = 44100;
    constexpr int boundaryAt = 450;

    EngineRig rig;
    // Indices below N hold 0.5 and from N up hold 1.0. The block's own recording overwrites only
    // indices 0..1023 with silence, so positions before the boundary still read 0.5.
    rig.fillRecordings ([] (juce::int64 j) { return j >= period ? 1.0f : 0.5f; });
    rig.play (120.0, 4, 0, period - boundaryAt);

    juce::AudioBuffer<float> first (2, blockSize), second (2, blockSize);
    first.clear();
    second.clear();
    rig.process (first);
    EXPECT_TRUE (rig.processor->isCrossfading);
    rig.process (second);

    std::vector<float> out (first.getReadPointer (0), first.getReadPointer (0) + blockSize);
    out.insert (out.end(), second.getReadPointer (0), second.getReadPointer (0) + blockSize);

    const auto gains = crossfadeGains();

    for (int i = 0; i < boundaryAt; ++i)
        ASSERT_EQ (out[(size_t) i], 0.5f) << i;

    // The 100 steps split into 62 in the first block and 38 in the second.
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (out[(size_t) (boundaryAt + k)], gains[(size_t) k] * 0.0f + (1.0f - gains[(size_t) k]) * 1.0f) << k;

    // After the fade only the new cycle sounds, and it recorded silence.
    for (auto i = (size_t) boundaryAt + 100; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    EXPECT_FALSE (rig.processor->isCrossfading);
    EXPECT_EQ (rig.processor->readIndex, period + 100);
}

TEST (LoopEngineCycle, LongerPeriodArrivingMidFadeDoesNotStretchTheFade)
{
    // The boundary at 2 x 44,100 under "1/2"; switching to "8 Bars" 32 steps into
    // the fade moves the play position away from the fade's read position. The
    // fade must still end after 100 steps: a fade that ran on towards the new
    // period would push its gain far past 1 and the output with it.
    constexpr juce::int64 period = 44100;
    constexpr int boundaryAt = 480;

    EngineRig rig;
    rig.fillRecordings (marker);
    // Starting at 2N - 480 puts the second boundary on sample 480, leaving 32 fade steps in this
    // block.
    rig.play (120.0, 4, 0, 2 * period - boundaryAt);

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    rig.process (buffer);
    ASSERT_TRUE (rig.processor->isCrossfading);

    setLoopChoice (*rig.processor, 4);

    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        rig.process (buffer);

        for (int i = 0; i < blockSize; ++i)
            ASSERT_LE (std::abs (buffer.getSample (0, i)), marker (3 * period)) << block << ", " << i;
    }

    EXPECT_FALSE (rig.processor->isCrossfading);
    // Ending at N + 100 after the boundary at 2N shows the fade continued from index N and stopped
    // after its 100 steps.
    EXPECT_EQ (rig.processor->readIndex, period + 100);
    EXPECT_LE (rig.processor->crossfadeGain, 1.01f);
}

//==============================================================================
struct RampCase
{
    const juce::String* paramID;
    int expectedLength;
};

TEST (LoopEngineMix, RampsReachTheDelayedDrySignalAfterTheirLength)
{
    // 40 ms and 4 ms at 48 kHz.
    const RampCase cases[] { { &MIX, 1920 }, { &TIME_ON, 192 } };

    for (const auto& c : cases)
    {
        EngineRig rig (48000.0);
        rig.play (120.0, 4, 0, 0);
        juce::Random random (11);

        // Four blocks of noise fill the recording, so the looped signal differs from the dry one
        // while the ramp runs.
        for (int block = 0; block < 4; ++block)
        {
            juce::AudioBuffer<float> warmUp (2, blockSize);
            fillWithNoise (warmUp, random);
            rig.process (warmUp);
        }

        // Setting the parameter to 0 starts its ramp towards the dry signal alone, delayed by the
        // processor's latency.
        setRangedParameter (*rig.processor, *c.paramID, 0.0f, 1.0f);

        juce::AudioBuffer<float> buffer (2, 4096);
        fillWithNoise (buffer, random);
        const juce::AudioBuffer<float> dry (buffer);
        rig.process (buffer);

        const auto latency = rig.processor->getLatencySamples();
        // The check two samples before the ramp's end must index the dry copy at 0 or later, so
        // the latency must be shorter than length - 2.
        ASSERT_LT (latency, c.expectedLength - 2);
        // Two samples before its end the ramp is unfinished, so the output must still differ. This
        // bounds the length from below, and the loop after it bounds it from above.
        EXPECT_NE (buffer.getSample (0, c.expectedLength - 2), dry.getSample (0, c.expectedLength - 2 - latency)) << *c.paramID;

        for (int i = c.expectedLength; i < buffer.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                ASSERT_EQ (buffer.getSample (channel, i), dry.getSample (channel, i - latency)) << *c.paramID << " at " << i;
    }
}

//==============================================================================
struct EngineSnapshot
{
    int writeLeft, writeRight, readIndex;
    bool isCrossfading;
    float crossfadeGain;
    int mixCountdown, onOffCountdown;
    float mixValue, onOffValue;

    static EngineSnapshot of (const PloverAudioProcessor& p)
    {
        return { p.recordBufferLeft->writeIndex, p.recordBufferRight->writeIndex, p.readIndex, p.isCrossfading,
                 p.crossfadeGain, p.mixSmoother.countdown, p.onOffSmoother.countdown,
                 p.mixSmoother.currentValue, p.onOffSmoother.currentValue };
    }

    // Floats are compared by bits, so a NaN state equals itself and 0 and -0 differ.
    bool operator== (const EngineSnapshot& o) const
    {
        return writeLeft == o.writeLeft && writeRight == o.writeRight && readIndex == o.readIndex
            && isCrossfading == o.isCrossfading && sameBits (crossfadeGain, o.crossfadeGain)
            && mixCountdown == o.mixCountdown && onOffCountdown == o.onOffCountdown
            && sameBits (mixValue, o.mixValue) && sameBits (onOffValue, o.onOffValue);
    }
};

struct PassThroughCase
{
    const char* name;
    // Breaks the transport before the untouched block; a null function means the block itself is
    // mono instead.
    std::function<void (EngineRig&)> spoilTransport;
};

/*  A block the engine must not touch is played in the middle of a crossfade and a
    mix ramp; the model only passes it through its dry delay, so any engine state
    that moved shows up in the following blocks. */
TEST (LoopEnginePassThrough, BlocksWithoutAUsableTransportLeaveEverythingAsItWas)
{
    const PassThroughCase cases[] {
        { "no play head", [] (EngineRig& r) { r.processor->setPlayHead (nullptr); } },
        { "position unavailable", [] (EngineRig& r) { r.playHead.available = false; } },
        { "stopped", [] (EngineRig& r) { r.playHead.info.setIsPlaying (false); } },
        { "no tempo", [] (EngineRig& r) { r.playHead.info.setBpm ({}); } },
        { "no time signature", [] (EngineRig& r) { r.playHead.info.setTimeSignature ({}); } },
        { "no position", [] (EngineRig& r) { r.playHead.info.setTimeInSamples ({}); } },
        { "tempo 0", [] (EngineRig& r) { r.playHead.info.setBpm (0.0); } },
        { "negative tempo", [] (EngineRig& r) { r.playHead.info.setBpm (-120.0); } },
        { "NaN tempo", [] (EngineRig& r) { r.playHead.info.setBpm (std::numeric_limits<double>::quiet_NaN()); } },
        { "infinite tempo", [] (EngineRig& r) { r.playHead.info.setBpm (std::numeric_limits<double>::infinity()); } },
        { "denominator 0", [] (EngineRig& r) { r.playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 0 }); } },
        { "negative denominator", [] (EngineRig& r) { r.playHead.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, -4 }); } },
        { "8 bars too slow to record", [] (EngineRig& r) { r.playHead.info.setBpm (19.0); setLoopChoice (*r.processor, 4); } },
        { "position at the end of time", [] (EngineRig& r) { r.playHead.info.setTimeInSamples (std::numeric_limits<juce::int64>::max() - 100); } },
        { "mono buffer", nullptr },
    };

    constexpr juce::int64 period = 44100;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig;
        // Starting 450 samples before the boundary makes the first block begin a crossfade.
        rig.play (120.0, 4, 0, period - 450);
        ReferenceLoopEngine model (*rig.processor, 44100.0);
        juce::Random random (5);

        const auto playBoth = [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            fillWithNoise (buffer, random);
            juce::AudioBuffer<float> modelBuffer (buffer);
            // The model runs first, at the position from before rig.process advances the
            // transport.
            model.process (modelBuffer, rig.playHead.positionForModel());
            rig.process (buffer);
            return firstDifference (buffer, modelBuffer);
        };

        ASSERT_EQ (playBoth(), -1);
        // A mix change starts a ramp, so a fade and a ramp are both in progress when the untouched
        // block arrives.
        setRangedParameter (*rig.processor, MIX, 0.5f, 1.0f);
        model.mixRamp.setTarget (rig.processor->mixSmoother.target);
        ASSERT_TRUE (rig.processor->isCrossfading);

        const auto before = EngineSnapshot::of (*rig.processor);
        const auto savedInfo = rig.playHead.info;
        // The transport info and loopFactor are saved for restoring afterwards, since some cases
        // change them, the 8-bar case through the loop choice.
        const auto savedFactor = rig.processor->loopFactor;

        juce::AudioBuffer<float> block (c.spoilTransport != nullptr ? 2 : 1, blockSize);
        fillWithNoise (block, random);
        const juce::AudioBuffer<float> original (block);

        if (c.spoilTransport != nullptr)
            c.spoilTransport (rig);

        // processBlock is called rather than rig.process, so the transport does not advance over
        // this block and the next blocks continue from the position the model expects.
        processBlock (*rig.processor, block);

        juce::AudioBuffer<float> delayedOriginal (original);
        // The expected output is the dry delay alone; the next check confirms that the delay
        // really moved the samples.
        model.processBypassed (delayedOriginal);
        EXPECT_EQ (firstDifference (block, delayedOriginal), -1);
        EXPECT_NE (firstDifference (block, original), -1);
        EXPECT_TRUE (EngineSnapshot::of (*rig.processor) == before);

        rig.processor->setPlayHead (&rig.playHead);
        rig.playHead.available = true;
        rig.playHead.info = savedInfo;
        rig.processor->loopFactor = savedFactor;

        for (int block2 = 0; block2 < 3; ++block2)
            ASSERT_EQ (playBoth(), -1) << "block " << block2 << " after the untouched one";
    }
}

TEST (LoopEnginePassThrough, PeriodLimitsAreOneSampleAndRecordLengthLessTheFade)
{
    // 60 bpm, "1 Bar" over a whole note: the period equals the sample rate.
    struct Case { double sampleRate; bool plays; };
    // At 60 bpm over a whole note the period equals the sample rate. So each pair sits on both
    // sides of a limit: 0.5 samples is too short and 1 plays, 4,409,900 plays and 4,409,901 does
    // not.
    const Case cases[] { { 0.5, false }, { 1.0, true }, { 4409900.0, true }, { 4409901.0, false } };

    for (const auto& c : cases)
    {
        EngineRig rig (c.sampleRate);
        rig.play (60.0, 1, 1, 1);
        juce::Random random (9);
        juce::AudioBuffer<float> buffer (2, 64);
        fillWithNoise (buffer, random);
        const juce::AudioBuffer<float> original (buffer);
        processBlock (*rig.processor, buffer);

        // A block the engine leaves alone is just the input delayed from silence by the latency.
        const auto dry = delayedFromSilence (original, rig.processor->getLatencySamples());
        EXPECT_EQ (firstDifference (buffer, dry) != -1, c.plays) << c.sampleRate;
        // A played 64-sample block records 128 upsampled samples; a skipped one records none.
        EXPECT_EQ (rig.processor->recordBufferLeft->writeIndex, c.plays ? 128 : 0) << c.sampleRate;
    }
}

TEST (LoopEnginePassThrough, ChannelsBeyondTheStereoPairAreLeftAlone)
{
    EngineRig rig;
    rig.play (120.0, 4, 0, 0);
    juce::Random random (13);
    juce::AudioBuffer<float> buffer (3, blockSize);
    fillWithNoise (buffer, random);
    const juce::AudioBuffer<float> original (buffer);
    rig.process (buffer);

    // The third channel must match its input byte for byte.
    EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (2), original.getReadPointer (2), sizeof (float) * blockSize));
}

//==============================================================================
TEST (LoopEngineRecording, AppendNearTheEndStoresWhatFitsAndNoMore)
{
    constexpr int usableLength = 990;
    constexpr int allocated = 1000;
    constexpr float guard = 7.0f;

    // 240 bpm, "1/2": the period is half of 1,600 Hz, 800 samples, so positions
    // 1..64 hold no boundary. The buffers are longer than they claim, and the
    // surplus must never be written.
    EngineRig rig (1600.0);

    for (auto* recording : { &rig.processor->recordBufferLeft, &rig.processor->recordBufferRight })
    {
        *recording = std::make_unique<PloverAudioProcessor::RecordBuffer> (allocated);
        (*recording)->length = usableLength;
        // The buffers report a length of 990 but hold 1,000 floats, and the last ten carry a guard
        // value.
        std::fill ((*recording)->data.get() + usableLength, (*recording)->data.get() + allocated, guard);
        (*recording)->writeIndex = usableLength - 10;
    }

    // Starting at position 1 with an 800-sample period, the two 64-sample blocks cover positions
    // 1..128 with no boundary, so the engine only appends.
    rig.play (240.0, 4, 0, 1);
    juce::Random random (17);

    for (int block = 0; block < 2; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        fillWithNoise (buffer, random);
        const auto up = rig.process (buffer);

        for (auto* recording : { rig.processor->recordBufferLeft.get(), rig.processor->recordBufferRight.get() })
        {
            // writeIndex starts at 980, so only 10 of the block's 128 upsampled samples fit. It
            // stops at 990, and the second block adds nothing.
            EXPECT_EQ (recording->writeIndex, usableLength);

            for (int j = usableLength; j < allocated; ++j)
                ASSERT_EQ (recording->data[(size_t) j], guard) << j;

            if (block == 0)
            {
                // The ten samples that fit are the first ten upsampled samples, stored at
                // 980..989.
                for (int k = 0; k < 10; ++k)
                    EXPECT_EQ (recording->data[(size_t) (usableLength - 10 + k)],
                               up.getSample (recording == rig.processor->recordBufferLeft.get() ? 0 : 1, k));
            }
        }
    }
}

} // namespace
