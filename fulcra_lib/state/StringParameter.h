#pragma once

namespace fulcra
{

/** A named text carried in the state as one attribute of the "PluginState" element. */
class StringParameter
{
public:
    /** Told after every state load, on the loading thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void stringParameterChanged (juce::String name, juce::String value) = 0;
    };

    StringParameter (const juce::String& nameToUse, const juce::String& initialValue);

    /** The loading thread: tells every listener, the last added first. */
    void notifyListeners();

    juce::Array<Listener*> listeners;
    juce::String name;
    juce::String value;
    juce::String defaultValue;
    juce::Identifier identifier;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StringParameter)
};

} // namespace fulcra
