#pragma once

namespace fulcra
{

/** The machine-wide folder under which the library's products keep their files
    (the common application-data folder / "Application Support" / "FulcraVST"),
    each in its own product folder. Kept apart from the processor and needing
    nothing beyond juce_core, so that a tool that writes those files finds the
    same folder without the audio modules, by including this header after
    juce_core. Any thread; the folder is neither created nor checked. */
inline juce::File getDefaultSupportFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile ("FulcraVST");
}

} // namespace fulcra
