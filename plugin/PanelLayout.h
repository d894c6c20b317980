#pragma once

#include <array>

#include <juce_graphics/juce_graphics.h>

/** Where the main panel puts each control on its design canvas, and how the
    skin's film strips are cut. The panel, the skin renderer and the tests all
    read these, so that moving a control moves its artwork and its tests with
    it. Needs nothing beyond JUCE's graphics module, which is all the skin
    renderer compiles. */
namespace panel_layout
{

/** A rectangle on the design canvas, in design pixels; plain data, so that
    sizes derived from it stay compile-time constants. */
struct CanvasRect
{
    int x, y, width, height;

    constexpr juce::Point<int> getPosition() const noexcept { return { x, y }; }
    constexpr juce::Point<float> getCentre() const noexcept { return { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f }; }
    juce::Rectangle<int> toRectangle() const noexcept { return { x, y, width, height }; }
};

constexpr int designWidth = 1252;
constexpr int designHeight = 870;

constexpr CanvasRect bigKnob { 315, 124, 622, 622 };
constexpr CanvasRect bigButton { 466, 275, 321, 321 };
constexpr CanvasRect comboBox { 442, 57, 240, 40 };
constexpr CanvasRect barSelector { 222, 39, 830, 61 };

constexpr int bigKnobFrames = 129;
constexpr int bigButtonFrames = 5;

constexpr int barButtonCount = 5;

/** How far each bar-length button, placed left to right inside the selector,
    reaches back over the one before it. */
constexpr std::array<int, barButtonCount> barButtonOverlaps { 0, 5, 2, 3, 6 };

} // namespace panel_layout
