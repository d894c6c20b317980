#pragma once

#include <gtest/gtest.h>
#include <fulcra_lib/fulcra_lib.h>

#include "TestHelpers.h"
#include "TestProcessor.h"

namespace gui_test_support
{

/** Paints the component with its children into a fresh transparent image. */
inline juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

/** A fresh folder under the temporary directory, deleted with this object. Its
    name is unique, as test processes running side by side must not share it. */
class ScopedTempFolder
{
public:
    ScopedTempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("fulcra_gui_test_" + juce::Uuid().toString(), {}, false))
    {
        folder.createDirectory();
    }

    ~ScopedTempFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};

} // namespace gui_test_support
