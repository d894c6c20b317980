#pragma once

#include <array>

#include <juce_graphics/juce_graphics.h>

/** The figures the panel and the editor must show, written out by hand. The
    panel, the editor and the skin renderer read theirs from PanelLayout.h; the
    tests compare against this table instead, so that a wrong figure in that
    header fails them rather than moving the expectations with it. */
namespace expected_layout
{

constexpr int canvasWidth = 1252;
constexpr int canvasHeight = 870;

// Panel children, in design pixels relative to the panel.
inline const juce::Rectangle<int> bigKnob { 315, 124, 622, 622 };
inline const juce::Rectangle<int> bigButton { 466, 275, 321, 321 };
inline const juce::Rectangle<int> comboBox { 442, 57, 240, 40 };
inline const juce::Rectangle<int> barSelector { 222, 39, 830, 61 };

constexpr int bigKnobFrames = 129;
constexpr int bigButtonFrames = 5;

constexpr int barButtonCount = 5;
using BarButtonRow = std::array<int, barButtonCount>;

/** How far each bar-length button reaches back over the one before it. */
constexpr BarButtonRow barButtonOverlaps { 0, 5, 2, 3, 6 };

/** Where the bar-length buttons stand inside the selector when every "off.png"
    is 160 pixels wide, and when every one is missing (each button 0 x 0). */
constexpr BarButtonRow barButtonXWith160WideImages { 0, 155, 313, 470, 624 };
constexpr BarButtonRow barButtonXWithoutImages { 0, -5, -7, -10, -16 };

// The editor's limits: 1252 / 870 in single precision, widened; a third of the
// canvas; the canvas. A double-click on the corner handle resets to half of it.
constexpr double fixedAspectRatio = 1.4390804767608643;
constexpr int minimumWidth = 417;
constexpr int minimumHeight = 290;
constexpr int maximumWidth = 1252;
constexpr int maximumHeight = 870;
constexpr int halfWidth = 626;
constexpr int halfHeight = 435;

} // namespace expected_layout
