#pragma once

#include "PanelLayout.h"

/** Where the product's files lie below the library's support folder, and the
    folder and file names of its skin. The processor, the panel that reads the
    skin, the renderer that writes it and the tests all take them from here.
    Any thread: nothing here touches the file system. */
namespace product_files
{

/** The product's own folder inside the support folder. */
constexpr const char* productFolderName = "Tardigo";

constexpr const char* skinFolderName = "Skin";
constexpr const char* backgroundImageName = "background.png";
constexpr const char* bigKnobFolderName = "big knob";
constexpr const char* bigKnobStripName = "knob_big_on.png";
constexpr const char* bigButtonFolderName = "big button";
constexpr const char* bigButtonStripName = "big_button.png";
constexpr const char* barButtonsFolderName = "bars buttons";

/** One folder per bar-length button, in the selector's order. */
constexpr std::array<const char*, panel_layout::barButtonCount> barButtonFolderNames { "1-2 bar", "1 bar", "2 bars",
                                                                                      "4 bars", "8 bars" };

constexpr const char* barButtonOffImageName = "off.png";
constexpr const char* barButtonHoverImageName = "hover.png";
constexpr const char* barButtonOnImageName = "on.png";

inline juce::File getSkinFolder (const juce::File& supportFolder, const juce::String& productFolder)
{
    return supportFolder.getChildFile (productFolder).getChildFile (skinFolderName);
}

inline juce::File getBackgroundImage (const juce::File& skinFolder)
{
    return skinFolder.getChildFile (backgroundImageName);
}

inline juce::File getBigKnobStrip (const juce::File& skinFolder)
{
    return skinFolder.getChildFile (bigKnobFolderName).getChildFile (bigKnobStripName);
}

inline juce::File getBigButtonStrip (const juce::File& skinFolder)
{
    return skinFolder.getChildFile (bigButtonFolderName).getChildFile (bigButtonStripName);
}

/** The folder of bar-length button index, which must be below barButtonCount. */
inline juce::File getBarButtonFolder (const juce::File& skinFolder, int index)
{
    jassert (juce::isPositiveAndBelow (index, panel_layout::barButtonCount));
    return skinFolder.getChildFile (barButtonsFolderName).getChildFile (barButtonFolderNames[(size_t) index]);
}

} // namespace product_files
