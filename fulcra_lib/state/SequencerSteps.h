#pragma once

namespace fulcra
{

/** One step of the sequencer preset. */
struct SequencerStep
{
    int firstValue = 0;
    int secondValue = 0;
    float floatValue = 0.5f;
    bool flag = false;
};

/** The sequencer preset carried in the state as the "SeqPreset" element. */
class SequencerSteps
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sequencerChanged() = 0;
    };

    SequencerSteps() = default;

    /** Any thread: appends a step under the step list's lock. */
    void addStep (int firstValue, int secondValue, float floatValue, bool flag);

    /** The loading thread: tells every listener, the last added first. */
    void notifyListeners();

    juce::OwnedArray<juce::Array<float>> arrays; // kept for users of the library; the state format does not carry it
    juce::OwnedArray<SequencerStep> steps;
    int ArpMode = 0;
    int Steps = 16;
    double Speed = 0.0;
    juce::String Name { "---" };
    bool Human = false;
    int formatVersion = 2;
    juce::Array<Listener*> listeners;
    juce::CriticalSection lock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerSteps)
};

} // namespace fulcra
