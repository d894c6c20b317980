#pragma once

namespace fulcra
{

/** Watches the host's tempo and time signature and tells its listeners on the
    message thread when the changed flag is set. */
class BPMAndTimeSignature : public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Called on the message thread with the tempo, the second and the first
            time-signature field, in that order. */
        virtual void bpmAndTimeSignatureChanged (double bpm, int second, int first) = 0;
    };

    static constexpr int timerIntervalMs = 250;

    BPMAndTimeSignature();
    ~BPMAndTimeSignature() override;

    void timerCallback() override;

    juce::Array<Listener*> listeners;
    double bpm = 120.0;
    double reciprocalBpm = 1.0 / 120.0;
    int32_t firstField = 4;
    int32_t secondField = 4;
    bool changed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BPMAndTimeSignature)
};

} // namespace fulcra
