/*
 * Reproduces the processor's looping sample by sample for tests. process turns away blocks without
 * a playing transport, tempo, time signature and time, and derives the loop period in samples. It
 * then hands the block to processChunk in pieces no longer than the processor's largest block.
 * processChunk oversamples each piece and records it from each boundary on. It reads the wet
 * signal at the position within the period, crossfades after a boundary, and blends wet with the
 * latency-delayed dry through the mix and on/off ramps. Its state is public so tests can compare
 * it field by field.
 */
#pragma once

#include <PluginProcessor.h>

#include <deque>
#include <optional>
#include <vector>

namespace engine_testing
{

/** A deliberately naive model of the loop engine: every sample takes its position
    with its own divisions, every boundary repeats the full re-recording, the mix
    runs one sample at a time, and the dry signal passes a queue as long as the
    reported latency, one sample in and one out. Slow but easy to check by eye,
    so the shipped processor is compared against it bit for bit. */
class ReferenceLoopEngine
{
public:
    static constexpr int recordLength = PloverAudioProcessor::RecordBuffer::defaultLength;
    // fadeLength samples at fadeStep each take the crossfade gain from 0 to 1: 100 × 0.01 = 1.
    static constexpr int fadeLength = 100;
    static constexpr float fadeStep = 0.01f;
    // The oversampler is initialised for this chunk length, so process never hands it a longer
    // piece.
    static constexpr int chunkLength = PloverAudioProcessor::maxBlockSize;

    /** Starts from the processor's state right after prepareToPlay. */
    ReferenceLoopEngine (const PloverAudioProcessor& processor, double rate)
        : sampleRate (rate),
          loopFactor (processor.loopFactor),
          mixRamp (processor.mixSmoother),
          onOffRamp (processor.onOffSmoother),
          oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true),
          recordLeft ((size_t) recordLength, 0.0f),
          recordRight ((size_t) recordLength, 0.0f),
          dryQueues { std::deque<float> ((size_t) processor.getLatencySamples(), 0.0f),
                      std::deque<float> ((size_t) processor.getLatencySamples(), 0.0f) }
    {
        oversampler.initProcessing ((size_t) chunkLength);
    }

    /** Processes channels 0 and 1 in place; an empty position means the transport is stopped. */
    void process (juce::AudioBuffer<float>& buffer, const std::optional<juce::AudioPlayHead::PositionInfo>& position)
    {
        juce::ScopedNoDenormals noDenormals;

        // Fewer than two channels, no position or a stopped transport all leave the block dry, but
        // it still passes through the dry delay.
        if (buffer.getNumChannels() < 2 || ! position.has_value() || ! position->getIsPlaying())
        {
            processBypassed (buffer);
            return;
        }

        const auto bpm = position->getBpm();
        const auto timeSignature = position->getTimeSignature();
        const auto time = position->getTimeInSamples();

        if (! bpm.hasValue() || ! timeSignature.hasValue() || ! time.hasValue())
        {
            processBypassed (buffer);
            return;
        }

        // The period in samples is seconds per beat, times the denominator, times the loop factor,
        // times the rate. At 120 bpm with a denominator of 4, a factor of 1 and 48 kHz, that is
        // 0.5 × 4 × 48000 = 96000.
        const double exact = ((60 / *bpm) * (timeSignature->denominator * loopFactor)) * sampleRate;

        // Periods the record buffers cannot hold leave the block dry.
        if (! (exact >= 1.0 && exact < (double) (recordLength - fadeLength + 1)))
        {
            // NaN fails both comparisons above, so it lands here too. So does a period too long
            // for the fade's reads, which reach period + fadeLength - 1.
            processBypassed (buffer);
            return;
        }

        const auto period = (juce::int64) exact;

        for (int offset = 0; offset < buffer.getNumSamples(); offset += chunkLength)
        {
            const auto n = std::min (chunkLength, buffer.getNumSamples() - offset);
            processChunk (buffer.getWritePointer (0) + offset, buffer.getWritePointer (1) + offset,
                          n, *time + offset, period);
        }
    }

    /** The dry signal alone, as any block that does not play the loop leaves. */
    void processBypassed (juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < std::min (2, buffer.getNumChannels()); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, delayDry (channel, buffer.getSample (channel, i)));
    }

    double sampleRate;
    double loopFactor;
    LinearRamp mixRamp;
    LinearRamp onOffRamp;
    juce::dsp::Oversampling<float> oversampler;
    std::vector<float> recordLeft, recordRight;
    // These are the next write positions in each recording. append stops at recordLength, so a
    // recording never wraps.
    int writeLeft = 0, writeRight = 0;
    // The fading-out side of a crossfade reads from here; it starts at the period.
    int readIndex = 0;
    bool isCrossfading = false;
    float crossfadeGain = 0.0f;
    juce::int64 fadeStartPeriod = 0;

private:
    std::deque<float> dryQueues[2];

    // The queue starts out holding as many zeros as the reported latency, so each output is the
    // input from that many samples earlier.
    float delayDry (int channel, float input)
    {
        auto& queue = dryQueues[channel];
        queue.push_back (input);
        const auto output = queue.front();
        queue.pop_front();
        return output;
    }

    void processChunk (float* left, float* right, int n, juce::int64 time, juce::int64 period)
    {
        std::vector<float> inLeft (left, left + n), inRight (right, right + n);
        float* channels[] { inLeft.data(), inRight.data() };
        // With factor 1 the oversampler doubles the rate, so upLength is twice n.
        const auto up = oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (channels, 2, (size_t) n));
        const auto* upLeft = up.getChannelPointer (0);
        const auto* upRight = up.getChannelPointer (1);
        const auto upLength = (int) up.getNumSamples();

        auto hasBoundary = false;

        // A boundary is any sample whose remainder is zero, or negative for a negative time, since
        // C++ remainders take the dividend's sign.
        for (int i = 0; i < n; ++i)
            if ((time + i) % period <= 0)
                hasBoundary = true;

        // When the chunk holds a boundary, recording waits for the boundary sample. That sample
        // resets the write positions and records the chunk from the buffer's start.
        if (! hasBoundary)
            appendBoth (upLeft, upRight, upLength);

        std::vector<float> wetLeft ((size_t) n), wetRight ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            auto p = (time + i) % period;

            if (p < 0)
                p = 0;

            if (p > 0 && ! isCrossfading)
            {
                wetLeft[(size_t) i] = recordLeft[(size_t) p];
                wetRight[(size_t) i] = recordRight[(size_t) p];
            }
            else if (p > 0)
            {
                fade (wetLeft[(size_t) i], wetRight[(size_t) i], p, period);
            }
            else
            {
                // At a boundary the recording restarts with this chunk. A fade begins at gain 0,
                // and the fading-out side reads from index period.
                writeLeft = 0;
                writeRight = 0;
                appendBoth (upLeft, upRight, upLength);
                isCrossfading = true;
                crossfadeGain = 0.0f;
                readIndex = (int) period;
                fadeStartPeriod = period;
                fade (wetLeft[(size_t) i], wetRight[(size_t) i], 0, period);
            }
        }

        for (int i = 0; i < n; ++i)
        {
            const float m = mixRamp.getNextValue();
            const float t = onOffRamp.getNextValue();
            const float dryLeft = delayDry (0, left[i]);
            const float dryRight = delayDry (1, right[i]);
            // Wet and dry mix by m, then the result blends with dry by t. With m = 0.3 and t = 1
            // that is 0.3 wet plus 0.7 dry; t = 0 gives dry alone, whatever m is.
            left[i] = (wetLeft[(size_t) i] * m + (1.0f - m) * dryLeft) * t + dryLeft * (1.0f - t);
            right[i] = (wetRight[(size_t) i] * m + (1.0f - m) * dryRight) * t + dryRight * (1.0f - t);
        }
    }

    void fade (float& outLeft, float& outRight, juce::int64 p, juce::int64 period)
    {
        const float g = crossfadeGain;
        // The gain weighs the recording at p against the one at readIndex. The first faded sample
        // is entirely the readIndex side, and after 50 samples each side has half.
        outLeft = g * recordLeft[(size_t) p] + (1.0f - g) * recordLeft[(size_t) readIndex];
        outRight = g * recordRight[(size_t) p] + (1.0f - g) * recordRight[(size_t) readIndex];
        readIndex += 1;
        crossfadeGain += fadeStep;

        // A fade never outlasts its own length, even when the period grows meanwhile.
        if (readIndex >= period + fadeLength || readIndex >= fadeStartPeriod + fadeLength)
            isCrossfading = false;
    }

    void appendBoth (const float* upLeft, const float* upRight, int count)
    {
        append (recordLeft, writeLeft, upLeft, count);
        append (recordRight, writeRight, upRight, count);
    }

    static void append (std::vector<float>& record, int& writeIndex, const float* source, int count)
    {
        for (int k = 0; k < count && writeIndex < recordLength; ++k)
            record[(size_t) writeIndex++] = source[k];
    }
};

} // namespace engine_testing
