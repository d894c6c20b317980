#pragma once

namespace fulcra
{

/** A fixed-length array of floats carried in the state as one comma-separated
    attribute, either as floats or as whole percentages. */
class FloatArrayParameter
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Called on the thread that called setFromString. */
        virtual void floatArrayChanged (FloatArrayParameter& array) = 0;
    };

    /** Creates numValues values, all set to initialValue. */
    FloatArrayParameter (const juce::String& nameToUse, int numValues, bool storeAsFloats, float initialValue = 0.0f);

    /** Any thread; takes no lock. The values joined with ",": short float texts, or
        each value times 100 truncated to an integer when not writing floats. */
    juce::String getAsString() const;

    /** Any thread; takes no lock. Reads the values back from a text of getAsString's
        form: an empty text changes nothing, tokens past the array's size are ignored,
        values without a token keep theirs, then every listener is told. */
    void setFromString (const juce::String& text);

    float getValue (int index) const noexcept { return values[index]; }
    void setValue (int index, float newValue) noexcept { values[index] = newValue; }

    juce::String name;
    bool writeAsFloats = true;
    juce::CriticalSection lock; // kept for users of the library; neither conversion takes it
    int size = 0;
    juce::HeapBlock<float> values;
    juce::Array<Listener*> listeners;

private:
    float readToken (const juce::String& token) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatArrayParameter)
};

} // namespace fulcra
