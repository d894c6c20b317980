#pragma once

#include <array>
#include <functional>

#include <juce_graphics/juce_graphics.h>

#include "PanelLayout.h"

/** Draws every image of the editor's skin.

    The geometry is the panel's own (panel_layout), so that images that meet on
    screen (the switch over the knob, the bar buttons over the background's
    selector track) line up wherever the panel puts them.
    Drawing is pure: nothing here touches the file system. Any thread may call
    it, but font loading needs the JUCE runtime to be initialised.
*/
class SkinRenderer
{
public:
    enum class ButtonState
    {
        off,
        hover,
        on
    };

    struct BarButton
    {
        const char* label;
        int width;
    };

    /** The knob's frames are drawn smaller than the panel shows them, to keep
        the decoded strip small; the panel stretches them. */
    static constexpr int knobFrameSize = 300;

    /** The bar-length buttons in the selector's order, with their labels and
        their image widths. */
    static const std::array<BarButton, panel_layout::barButtonCount>& getBarButtons();

    /** Left edge of bar button i inside the selector, as the panel places it:
        each button overlaps the one before by a fixed number of pixels. */
    static int getBarButtonX (int index);

    juce::Image renderBackground() const;

    /** Vertical film strip of panel_layout::bigKnobFrames square frames; frame i
        shows the value i / (bigKnobFrames - 1). */
    juce::Image renderKnobStrip() const;

    /** Vertical film strip of panel_layout::bigButtonFrames frames, from off to on. */
    juce::Image renderSwitchStrip() const;

    juce::Image renderBarButton (int index, ButtonState state) const;

private:
    static juce::Image renderStrip (int frameCount, int frameSize,
                                    const std::function<void (juce::Graphics&, float)>& drawFrame);
    static void drawKnobFrame (juce::Graphics& g, float proportion);
    static void drawSwitchFrame (juce::Graphics& g, float onAmount);
    static void drawKnobFace (juce::Graphics& g, juce::Point<float> knobCentre);
    static void drawSelectorTrack (juce::Graphics& g, juce::Rectangle<float> track);
    static void drawTitle (juce::Graphics& g);
    static void drawKnobCaptions (juce::Graphics& g);
    static void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                           float height, bool bold, juce::Colour colour, float tracking);
    static juce::Rectangle<float> getBarPill (int index);
    static juce::Path makeArc (juce::Point<float> centre, float radius, float fromAngle, float toAngle);
    static juce::Path makePowerSymbol (juce::Point<float> centre, float radius);
};
