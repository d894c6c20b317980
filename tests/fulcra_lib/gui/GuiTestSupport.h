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

using ScopedTempFolder = testing_helpers::ScopedTempFolder;

} // namespace gui_test_support
