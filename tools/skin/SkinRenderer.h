#pragma once

#include <array>
#include <functional>

#include <juce_graphics/juce_graphics.h>

/** Draws every image of the editor's skin.

    The geometry mirrors where the editor places each image on its 1252 x 870
    design canvas, so that images that meet on screen (the switch over the
    knob, the bar buttons over the background's selector track) line up.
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
        const char* folder;
        const char* label;
        int width;
    };

    static constexpr int canvasWidth = 1252;
    static constexpr int canvasHeight = 870;

    static constexpr int knobFrameCount = 129;
    static constexpr int knobFrameSize = 300;
    static constexpr int switchFrameCount = 5;
    static constexpr int switchFrameSize = 321;
    static constexpr int barButtonCount = 5;
    static constexpr int barButtonHeight = 61;

    /** The five bar-length buttons in the selector's order, with their folder
        names under "bars buttons", their labels and their image widths. */
    static const std::array<BarButton, barButtonCount>& getBarButtons();

    /** Left edge of bar button i inside the selector, as the panel places it:
        each button overlaps the one before by a fixed number of pixels. */
    static int getBarButtonX (int index);

    juce::Image renderBackground() const;

    /** Vertical film strip of knobFrameCount square frames; frame i shows the
        value i / (knobFrameCount - 1). */
    juce::Image renderKnobStrip() const;

    /** Vertical film strip of switchFrameCount frames, from off to on. */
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
