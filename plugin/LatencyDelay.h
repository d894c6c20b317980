#pragma once

#include <algorithm>
#include <vector>

/** Delays a fixed set of channels by a fixed whole number of samples, in place.
    Each channel's last samples carry over to its next call, so blocks of any
    length, down to a single sample, come out as one continuous delayed stream.
    Sized at construction; process() and clear() neither allocate nor lock. */
class LatencyDelay
{
public:
    LatencyDelay (int numChannelsToDelay, int delayInSamples)
        : length (std::max (0, delayInSamples)),
          history ((size_t) std::max (0, numChannelsToDelay), std::vector<float> ((size_t) length, 0.0f)),
          scratch ((size_t) length, 0.0f)
    {
    }

    int getNumChannels() const noexcept { return (int) history.size(); }
    int getDelayInSamples() const noexcept { return length; }

    /** Forgets what was held back: the next samples out are silence. */
    void clear() noexcept
    {
        for (auto& kept : history)
            std::fill (kept.begin(), kept.end(), 0.0f);
    }

    /** Replaces the samples by the same channel's stream `length` samples earlier. */
    void process (int channel, float* samples, int numSamples) noexcept
    {
        if (length == 0 || numSamples <= 0)
            return;

        auto* kept = history[(size_t) channel].data();
        auto* spare = scratch.data();

        if (numSamples >= length)
        {
            std::copy (samples + numSamples - length, samples + numSamples, spare);
            std::copy_backward (samples, samples + numSamples - length, samples + numSamples);
            std::copy (kept, kept + length, samples);
            std::copy (spare, spare + length, kept);
        }
        else
        {
            // A block shorter than the delay comes wholly out of the history,
            // which then moves along by the block's length.
            std::copy (kept, kept + numSamples, spare);
            std::copy (kept + numSamples, kept + length, kept);
            std::copy (samples, samples + numSamples, kept + length - numSamples);
            std::copy (spare, spare + numSamples, samples);
        }
    }

private:
    int length;
    std::vector<std::vector<float>> history;
    std::vector<float> scratch;
};
