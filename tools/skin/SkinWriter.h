#pragma once

#include "SkinRenderer.h"

/** Writes the rendered skin as PNG files in the folder layout the editor reads.

    Called from the tool's main thread; the JUCE runtime must be initialised
    (fonts).
*/
class SkinWriter
{
public:
    /** The skin folder the plug-in reads: the library's default support
        folder / the product's folder / "Skin". */
    static juce::File getInstalledSkinFolder();

    /** Renders every image into skinFolder, creating the folder tree and
        overwriting files of the same names; other files are left alone. */
    juce::Result writeSkin (const juce::File& skinFolder) const;

    /** Renders a complete skin beside skinFolder and only then swaps it in, so
        a failed render never leaves the plug-in with a half-written skin and
        no stale image of an older skin survives. */
    juce::Result replaceSkin (const juce::File& skinFolder) const;

private:
    static juce::Result writePng (const juce::Image& image, const juce::File& file);

    SkinRenderer renderer;
};
