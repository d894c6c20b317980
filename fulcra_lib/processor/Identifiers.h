#pragma once

namespace fulcra
{

/** Key of the editor's scale in the state's property map. */
static const juce::String UI_SCALE_RATIO { "uiRatio" };

} // namespace fulcra
