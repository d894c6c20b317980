#pragma once

namespace fulcra
{

/** A named list of ints carried in the state as one comma-separated attribute.
    The values have their own lock, since controls edit them on the message
    thread while the host may save on another. */
class NamedIntList
{
public:
    /** A control bound to the list; told after every load, on the loading thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void intListChanged() = 0;
    };

    explicit NamedIntList (const juce::String& nameToUse)
        : name (nameToUse) {}

    juce::String name;
    juce::Array<Listener*> listeners;
    std::unique_ptr<juce::Array<int, juce::CriticalSection>> values { std::make_unique<juce::Array<int, juce::CriticalSection>>() };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NamedIntList)
};

/** A file named in the state by a path relative to the support folder's
    "Expansions" or "LFOs" folder of the product. */
class FileValue
{
public:
    FileValue (const juce::String& nameToUse, bool resolveInExpansions)
        : name (nameToUse), inExpansionsFolder (resolveInExpansions) {}

    virtual ~FileValue() = default;

    /** Called on the loading thread with the resolved file, whether it exists or
        not; chosenByOwnFlag is true when this value's own flag chose the folder. */
    virtual void loadFile (const juce::File& file, bool chosenByOwnFlag) = 0;

    juce::String name;
    bool inExpansionsFolder = false;
    juce::String storedText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileValue)
};

} // namespace fulcra
