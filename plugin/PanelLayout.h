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

/** Each bar-length button has an image for off, for hovered and for on. */
constexpr int barButtonImageCount = 3;

constexpr juce::int64 areaOf (int width, int height) { return (juce::int64) width * height; }

/** Most pixels the skin's images may hold together: what the panel can show of
    each at one image pixel per design pixel, since the editor is never larger
    than its design size. The background is drawn from its top-left design-size
    area; each strip frame fills its control; a bar-length button's images are
    stretched to the button, which shows no more than the selector's area:
      1252 x 870                 1,089,240  background
    + 622 x (622 x 129 frames)  49,908,036  big knob strip
    + 321 x (321 x 5 frames)       515,205  big button strip
    + 15 x (830 x 61)              759,450  bar-length button images
    = 52,271,931 pixels, 209 MB once decoded to four bytes a pixel. */
constexpr juce::int64 skinPixelBudget = areaOf (designWidth, designHeight)
                                      + areaOf (bigKnob.width, bigKnob.height * bigKnobFrames)
                                      + areaOf (bigButton.width, bigButton.height * bigButtonFrames)
                                      + barButtonCount * barButtonImageCount * areaOf (barSelector.width, barSelector.height);

} // namespace panel_layout
