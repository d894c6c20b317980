namespace fulcra
{

namespace context_menu_detail
{
    // PopupMenu::addSubMenu greys out an empty sub-menu whatever it is told; the
    // menu's own rule decides here, so "Add Modulation Source" stays enabled
    // when the matrix offers no source.
    void addSubMenuEnabledAsGiven (juce::PopupMenu& parent, const juce::String& title,
                                   juce::PopupMenu subMenu, bool enabled)
    {
        juce::PopupMenu::Item item (title);
        item.subMenu = std::make_unique<juce::PopupMenu> (std::move (subMenu));
        item.isEnabled = enabled;
        parent.addItem (std::move (item));
    }
}

ParameterContextMenu::ParameterContextMenu (TavoAudioParameter& parameterToUse)
    : parameter (parameterToUse),
      matrix (parameterToUse.modulationMatrix)
{
    menu.addSectionHeader ("Options");
    menu.addItem (midiLearnId, "Midi Learn", true, false);
    menu.addItem (midiUnlearnId, "Midi Unlearn", parameter.midiCC != -1, false);

    if (matrix != nullptr)
        addModulationSection();
}

void ParameterContextMenu::addModulationSection()
{
    for (int i = 0; i < juce::jmin (matrix->numRows, matrix->rows.size()); ++i)
        if (matrix->rows[i]->dest == parameter.modulationDestination)
            targetingRows.add (matrix->rows[i]);

    const auto numTargeting = targetingRows.size();
    const auto numSources = matrix->sourceNames.size();

    firstAddId = firstRowItemId + 2 * numTargeting;
    firstRemoveId = numSources >= 2 ? firstAddId + numSources - 1 : firstAddId;
    removeAllId = firstRemoveId + numTargeting;

    menu.addSeparator();

    if (numTargeting > 0)
        menu.addSectionHeader ("Modulation Sources");

    for (int k = 0; k < numTargeting; ++k)
    {
        const auto* row = targetingRows[k];
        juce::PopupMenu rowMenu;
        rowMenu.addItem (firstRowItemId + 2 * k, "Enable", true, row->enabled);
        rowMenu.addItem (firstRowItemId + 2 * k + 1, "Disable", true, ! row->enabled);
        menu.addSubMenu (row->sourceName, rowMenu, true);
    }

    if (numTargeting > 0)
        menu.addSeparator();

    juce::PopupMenu addMenu;

    for (int source = 1; source < numSources; ++source)
        addMenu.addItem (firstAddId + source - 1, matrix->sourceNames[source], true, false);

    context_menu_detail::addSubMenuEnabledAsGiven (menu, "Add Modulation Source", std::move (addMenu), true);

    juce::PopupMenu removeMenu;

    for (int k = 0; k < numTargeting; ++k)
        removeMenu.addItem (firstRemoveId + k, targetingRows[k]->sourceName, true, false);

    context_menu_detail::addSubMenuEnabledAsGiven (menu, "Remove Modulation Source", std::move (removeMenu), numTargeting > 0);
    menu.addItem (removeAllId, "Remove All Modulation Sources", numTargeting > 0, false);
}

int ParameterContextMenu::apply (int chosenId)
{
    if (matrix == nullptr || chosenId < firstRowItemId)
        return chosenId;

    if (chosenId < firstAddId)
    {
        const auto offset = chosenId - firstRowItemId;
        setRowEnabled (offset / 2, offset % 2 == 0);
    }
    else if (chosenId < firstRemoveId)
    {
        if (! addSource (chosenId - firstAddId + 1))
            return 0;
    }
    else if (chosenId < removeAllId)
    {
        removeRouting (*targetingRows[chosenId - firstRemoveId]);
    }
    else if (chosenId == removeAllId)
    {
        for (auto* row : targetingRows)
            removeRouting (*row);
    }

    return chosenId;
}

void ParameterContextMenu::setRowEnabled (int targetingIndex, bool enabled)
{
    auto* row = targetingRows[targetingIndex];
    row->enabled = enabled;
    row->index = matrix->rows.indexOf (row);

    const juce::ScopedLock sl (matrix->processor.getCallbackLock());
    matrix->listeners.call ([row] (ModulationMatrixState::Listener& l) { l.rowStateChanged (row); });
}

int ParameterContextMenu::findFreeRow (int begin, int end) const
{
    const auto stop = juce::jmin (end, matrix->numRows, matrix->rows.size());

    for (int i = juce::jmax (0, begin); i < stop; ++i)
        if (matrix->rows[i]->dest == 0)
            return i;

    return -1;
}

bool ParameterContextMenu::addSource (int source)
{
    int row = -1;

    if (const auto firstOwnRow = ModulationMatrixState::firstOwnRowOf (source); firstOwnRow >= 0)
        row = findFreeRow (firstOwnRow, firstOwnRow + ModulationMatrixState::rowsPerSource);

    if (row < 0)
        row = findFreeRow (ModulationMatrixState::firstSharedRow, ModulationMatrixState::sharedRowsEnd);

    const auto destination = parameter.modulationDestination;

    // A matrix without a name for this destination cannot route to it.
    if (row < 0 || ! juce::isPositiveAndBelow (destination, matrix->destinationNames.size()))
        return false;

    matrix->setRow (row, source, destination, matrix->sourceNames[source], matrix->destinationNames[destination]);
    return true;
}

void ParameterContextMenu::removeRouting (ModulationMatrixState::Row& row)
{
    const auto index = row.index;

    if (! juce::isPositiveAndBelow (index, juce::jmin (matrix->numRows, matrix->rows.size())))
        return;

    const auto& empty = ModulationMatrixState::emptySlotName;

    // Fixed-source rows keep their source; shared and high rows are cleared entirely.
    if (ModulationMatrixState::isFixedSourceRow (index))
        matrix->setDestinationForRow (index, 0, empty);
    else
        matrix->setRow (index, 0, 0, empty, empty);
}

//==============================================================================
void TavoAudioParameter::showPopupMenu (const juce::MouseEvent& e)
{
    ParameterContextMenu contextMenu (*this);
    auto& menu = contextMenu.getMenu();

    if (e.eventComponent != nullptr)
        menu.setLookAndFeel (&e.eventComponent->getLookAndFeel());

    const auto result = contextMenu.apply (menu.showAt (e.eventComponent));

    if (result > 0)
        callListenersLastFirst (listeners, [this, result] (Listener& l) { l.popupMenuResult (*this, result); });

    if (slider != nullptr)
        popupDisplay.reset();
}

} // namespace fulcra
