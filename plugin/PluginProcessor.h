#pragma once

#include <fulcra_lib/fulcra_lib.h>

#include "LatencyDelay.h"
#include "LinearRamp.h"
#include "ParameterIDs.h"

#include <optional>

/** The loop effect: records the stereo input 2x upsampled from every
    tempo-synchronised boundary and plays it back one recorded sample per output
    sample, so each loop is heard at half speed. */
class PloverAudioProcessor : public fulcra::TavoAudioProcessor
{
public:
    /** One channel's recording; sized once, at construction. */
    struct RecordBuffer
    {
        static constexpr int32_t defaultLength = 4410000;

        explicit RecordBuffer (int32_t lengthToUse = defaultLength);

        /** Audio thread: zero-fills the buffer and rewinds it. */
        void clear() noexcept;

        int32_t length;
        std::unique_ptr<float[]> data;
        int32_t writeIndex = 0;
    };

    static constexpr int maxBlockSize = 16384;
    static constexpr int scratchLength = 65536;
    static constexpr int numLoopChoices = 5;

    PloverAudioProcessor();
    ~PloverAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    /** Audio thread, when the host bypasses the plug-in: the input, delayed by the
        reported latency like every other dry path. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    // Hosts are offered single precision only, so the double variant is never called.
    using juce::AudioProcessor::processBlockBypassed;

    /** Called by the plug-in client on the host's set-up thread, never while a
        block runs: one stereo bus in and one out, the pair the engine loops. */
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    // The name, programs, MIDI and tail answers are the base's.
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;

    /** Loop length in bars for each choice of "loop". */
    static double loopFactorForChoice (int choice) noexcept;

    double loopFactor = 1.0;
    juce::StringArray loopChoices;
    LinearRamp onOffSmoother;
    juce::dsp::Oversampling<float> oversampler;
    float inputLeft[scratchLength];
    float inputRight[scratchLength];
    float* inputChannels[2];
    float wetLeft[scratchLength];
    float wetRight[scratchLength];
    float* wetChannels[2];
    int32_t readIndex = 0;
    bool isCrossfading = false;
    float crossfadeGain = 0.0f;
    int32_t crossfadeLength = 100;
    float crossfadeStep = 0.01f;
    LinearRamp mixSmoother;
    std::unique_ptr<RecordBuffer> recordBufferLeft;
    std::unique_ptr<RecordBuffer> recordBufferRight;

private:
    /** Where the block starts on the host's time line and how long a loop cycle is. */
    struct LoopTiming
    {
        juce::int64 startPosition;
        juce::int64 period;
    };

    /** The oversampler's output for one chunk: twice the chunk's length per channel. */
    struct UpsampledBlock
    {
        const float* left;
        const float* right;
        int numSamples;
    };

    void addParameters();
    void bindParameterCallbacks();
    int oversamplerLatency() const noexcept;
    void reportLatency();
    void delayDry (juce::AudioBuffer<float>&) noexcept;

    std::optional<LoopTiming> readLoopTiming (int numSamples) const;
    std::optional<juce::int64> loopPeriodFor (double bpm, int timeSigDenominator) const;
    void processChunk (float* left, float* right, int numSamples, LoopTiming timing);
    UpsampledBlock upsampleInput (const float* left, const float* right, int numSamples);
    void recordFromCurrentPosition (const UpsampledBlock& block) noexcept;
    void playLoop (const UpsampledBlock& block, int numSamples, LoopTiming timing) noexcept;
    void playCycleStarts (const UpsampledBlock& block, int firstSample, int numBoundaries,
                          juce::int64 period, bool& blockAlreadyRecorded) noexcept;
    void playRecording (int firstSample, juce::int64 firstPosition, int numSamples, juce::int64 period) noexcept;
    void crossfadeOneSample (int sampleIndex, juce::int64 position, juce::int64 period) noexcept;
    void blendDryAndWet (float* left, float* right, int numSamples) noexcept;

    static void appendToRecording (RecordBuffer& recording, const float* samples, int numSamples) noexcept;
    static bool containsBoundary (juce::int64 startPosition, juce::int64 startPhase, int numSamples, juce::int64 period) noexcept;

    // The rate prepareToPlay was given; periods are counted in its samples, as the ramps are.
    double preparedSampleRate = 0.0;

    // Where the running crossfade ends; fixed when the cycle starts, so a longer
    // period arriving mid-fade cannot stretch it and push the gain past 1.
    juce::int64 crossfadeEndIndex = 0;

    // Channels 0 and 1, the pair the engine reads; further channels pass as they came.
    static constexpr int numDryChannels = 2;

    // Holds the dry signal back by the latency the host is told of, so that after
    // its compensation a dry path lines up with the input and with other tracks.
    // Audio thread only, like the record buffers, and cleared where they are.
    LatencyDelay dryDelay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PloverAudioProcessor)
};
