#pragma once

namespace fulcra
{

/** The context menu of a parameter's bound control: MIDI learn and, when the
    parameter is attached to a modulation matrix, the sources routed to it.
    Built, shown and acted on inside one mouse press, on the message thread. */
class ParameterContextMenu
{
public:
    static constexpr int midiLearnId = 1;
    static constexpr int midiUnlearnId = 2;
    static constexpr int firstRowItemId = 3;

    /** Collects the matrix rows that target the parameter and builds the menu. */
    explicit ParameterContextMenu (TavoAudioParameter& parameterToUse);

    /** The menu as built, ready to show. Message thread. */
    juce::PopupMenu& getMenu() noexcept { return menu; }

    /** The matrix rows that target the parameter, in row order, as found when built. */
    const juce::Array<ModulationMatrixState::Row*>& getTargetingRows() const noexcept { return targetingRows; }

    /** Ids of the first "Add Modulation Source" item, the first "Remove Modulation
        Source" item and "Remove All Modulation Sources"; 0 without a matrix. */
    int getFirstAddId() const noexcept { return firstAddId; }
    int getFirstRemoveId() const noexcept { return firstRemoveId; }
    int getRemoveAllId() const noexcept { return removeAllId; }

    /** Message thread: acts on the chosen id and returns it, or 0 when it changed
        nothing because an added source found no free row. */
    int apply (int chosenId);

private:
    void addModulationSection();
    void setRowEnabled (int targetingIndex, bool enabled);
    bool addSource (int source);
    void removeRouting (ModulationMatrixState::Row& row);
    /** The first free row from begin up to, not including, end; -1 when none is. */
    int findFreeRow (int begin, int end) const;

    TavoAudioParameter& parameter;
    ModulationMatrixState* matrix;
    juce::PopupMenu menu;
    juce::Array<ModulationMatrixState::Row*> targetingRows;
    int firstAddId = 0, firstRemoveId = 0, removeAllId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterContextMenu)
};

} // namespace fulcra
