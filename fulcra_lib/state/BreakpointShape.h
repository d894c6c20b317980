#pragma once

namespace fulcra
{

/** An envelope or LFO shape made of breakpoints, carried in the state as one child
    element named after the shape, and optionally sampled into a table. */
class BreakpointShape
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Called on the loading thread after the shape was read back. */
        virtual void shapeChanged (const juce::String& shapeName) = 0;
    };

    explicit BreakpointShape (const juce::String& nameToUse);

    /** Re-samples table at tableSize points; the caller's thread, no lock. Times are
        fractions of the table and each segment bends by its curve value (0.5 is a
        straight line). Lists too short for a segment are read as described in the
        source: a missing curve is straight, fewer than two breakpoints hold the first
        amplitude (or 0). */
    void renderToTable();

    /** Tells every listener, the last added first. */
    void notifyListeners();

    juce::String name;
    int Mode = 0;
    int Polarity = 0;
    int Grid = 0;
    int Trigger = 0;
    juce::String PresetName;
    int Source = 0;
    bool SustainOn = false;
    int LoopStart = 0;
    int LoopEnd = 0;
    juce::Array<float> times;
    juce::Array<float> amps;
    juce::Array<int> curveTypes;
    juce::Array<float> curves;

    bool modeFlagA = false;
    bool modeFlagB = false;
    juce::Array<Listener*> listeners;
    bool renderTable = false;
    int tableSize = 0;
    juce::Array<float> table;

private:
    struct Segment
    {
        float start, step, length, curve;
    };

    Segment segmentAt (int index, int numPoints) const;
    static float bend (float x, float curve);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BreakpointShape)
};

} // namespace fulcra
