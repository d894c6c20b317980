#pragma once

#include <juce_core/juce_core.h>

namespace fulcra
{

/** The machine-wide folder under which the library's products keep their files
    (the common application-data folder / "Application Support" / "FulcraVST"),
    each in its own product folder. Kept apart from the processor so that tools
    that write those files find the same folder without the audio modules.
    Any thread; the folder is neither created nor checked. */
inline juce::File getDefaultSupportFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile ("FulcraVST");
}

} // namespace fulcra
