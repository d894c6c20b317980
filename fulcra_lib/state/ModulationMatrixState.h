#pragma once

namespace fulcra
{

class TavoAudioProcessor;

/** The routing table from modulation sources to parameter destinations: a fixed
    set of rows, each routing one source to one destination with an amount. Every
    change is made, and reported to the listeners, under the owning processor's
    callback lock, so a row never changes while an audio block runs. */
class ModulationMatrixState
{
public:
    /** One routing; a row whose dest is 0 is free. */
    struct Row
    {
        bool enabled = false;
        juce::String sourceName { "---" };
        juce::String destName { "---" };
        int source = 0;
        int dest = 0;
        int index = 0;
        float modAmt = 1.0f;
        int appliedDest = 0;
    };

    /** Called with the callback lock held, on the thread that made the change. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** fromEdit is true for setRow and setDestinationForRow, false while a state loads. */
        virtual void rowRoutingChanged (Row*, bool /*fromEdit*/) {}
        virtual void sourceUsageChanged (int /*source*/, bool /*inUse*/, bool /*rowEnabled*/) {}
        virtual void matrixAboutToLoad() {}
        virtual void rowStateChanged (Row*) {}
    };

    /** The name of a missing source or destination. */
    static const juce::String emptySlotName;

    /** Creates rowsToVisit free rows, plus whatever more the context menu's row
        layout needs for the given sources (at least 48; up to 80 for 17 sources or
        more). Position 0 of each name list stands for "none". */
    ModulationMatrixState (TavoAudioProcessor& owner, const juce::StringArray& sources,
                           const juce::StringArray& destinations, int rowsToVisit);
    ~ModulationMatrixState();

    /** Any thread, no lock: a new "Matrix" element describing every row; the caller owns it. */
    juce::XmlElement* getStateAsXml() const;

    /** Routes a row, or clears it when destName is "---". Message thread (menu edits). */
    void setRow (int row, int source, int dest, juce::String sourceName, juce::String destName);

    /** Detaches a row from its destination, keeping its source; dest is not used. */
    void setDestinationForRow (int row, int dest, juce::String destName);

    /** The loading thread: reads the rows back from the "Matrix" child of a
        "PluginState" element, or clears every row's routing when there is none. */
    void loadFromState (const juce::XmlElement& pluginState);

    /** The number of rows that the context menu's layout needs for this many sources' names. */
    static int rowsNeededForSources (int numSourceNames);

    TavoAudioProcessor& processor;
    juce::StringArray sourceNames;
    juce::StringArray destinationNames;
    juce::ListenerList<Listener> listeners;
    juce::OwnedArray<Row> rows;
    int numRows = 0;

private:
    static juce::String attributeName (int row, const char* key);
    bool anyRowUses (int source) const;
    void loadRow (int i, const juce::XmlElement& matrix);
    void detachRowForLoad (int i, const juce::XmlElement& current);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationMatrixState)
};

} // namespace fulcra
