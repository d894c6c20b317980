#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testing_helpers
{

/** A transport the test drives by hand, as a DAW's play head would report it. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! available)
            return {};

        return info;
    }

    void setPlaying (double bpm, int numerator, int denominator, juce::int64 timeInSamples)
    {
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setTimeInSamples (timeInSamples);
    }

    void setStopped() { info.setIsPlaying (false); }
    void advance (int numSamples) { info.setTimeInSamples (*info.getTimeInSamples() + numSamples); }

    bool available = true;
    PositionInfo info;
};

} // namespace testing_helpers
