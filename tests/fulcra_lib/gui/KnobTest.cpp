#include "GuiTestSupport.h"

using testing_helpers::makeMouseEvent;
using gui_test_support::paintToImage;

namespace
{
    constexpr int frameSize = 20;

    /** Frame i is filled with red = i, so a painted pixel names its frame. */
    juce::Colour colourOfFrame (int frame) { return juce::Colour ((juce::uint8) frame, 200, 50); }

    juce::Image makeFilmStrip (int numFrames, bool vertical)
    {
        juce::Image strip (juce::Image::ARGB,
                           vertical ? frameSize : frameSize * numFrames,
                           vertical ? frameSize * numFrames : frameSize, true, juce::SoftwareImageType());
        juce::Graphics g (strip);

        for (int i = 0; i < numFrames; ++i)
        {
            g.setColour (colourOfFrame (i));
            g.fillRect (vertical ? juce::Rectangle<int> (0, i * frameSize, frameSize, frameSize)
                                 : juce::Rectangle<int> (i * frameSize, 0, frameSize, frameSize));
        }

        return strip;
    }

    void setStrip (fulcra::Knob& knob, int numFrames, bool vertical)
    {
        knob.filmStrip = makeFilmStrip (numFrames, vertical);
        knob.numFrames = numFrames;
        knob.verticalStrip = vertical;
        knob.useLookAndFeel = false;
        knob.setSize (frameSize, frameSize);
    }

    int paintedFrame (fulcra::Knob& knob)
    {
        return paintToImage (knob).getPixelAt (frameSize / 2, frameSize / 2).getRed();
    }
}

TEST (Knob, ShowsTheFrameOfTheValuesProportion)
{
    struct Case { int numFrames; bool vertical; double proportion; int expectedFrame; };

    const Case cases[] = {
        { 129, true, 0.0, 0 },   { 129, true, 0.5, 64 },   { 129, true, 1.0, 128 },
        { 129, false, 0.0, 0 },  { 129, false, 0.5, 64 },  { 129, false, 1.0, 128 },
        { 5, true, 0.5, 2 },     { 5, true, 0.99, 3 },     { 5, true, 1.0, 4 },
    };

    for (const auto& c : cases)
    {
        fulcra::Knob knob;
        setStrip (knob, c.numFrames, c.vertical);
        knob.setValue (knob.proportionOfLengthToValue (c.proportion), juce::dontSendNotification);

        EXPECT_EQ (knob.getFrameIndex(), c.expectedFrame) << c.numFrames << " frames at " << c.proportion;
        EXPECT_EQ (paintedFrame (knob), c.expectedFrame) << c.numFrames << " frames at " << c.proportion;
    }
}

TEST (Knob, MissingStripDrawsNoBodyButTheDisabledDiscStays)
{
    fulcra::Knob knob;
    knob.useLookAndFeel = false;
    knob.numFrames = 129;
    knob.setSize (60, 60);

    EXPECT_TRUE (paintToImage (knob).getPixelAt (30, 30).isTransparent());

    knob.setEnabled (false);
    const auto disc = paintToImage (knob).getPixelAt (30, 30);
    EXPECT_EQ (disc.getAlpha(), 0x7f);
    EXPECT_EQ (disc.getRed(), 0);
}

TEST (Knob, StripWithoutFramesDrawsNothingInsteadOfDividingByZero)
{
    fulcra::Knob knob;
    setStrip (knob, 5, true);
    knob.numFrames = 0;

    EXPECT_TRUE (paintToImage (knob).getPixelAt (10, 10).isTransparent());
}

TEST (Knob, IgnoresPopupClicksAndAllPressesWhenAskedTo)
{
    struct Case { juce::ModifierKeys mods; bool ignoreMouseDown; bool expectMoved; };

    const Case cases[] = {
        { juce::ModifierKeys::leftButtonModifier, false, true },
        { juce::ModifierKeys::rightButtonModifier, false, false },
        { juce::ModifierKeys::leftButtonModifier, true, false },
    };

    for (const auto& c : cases)
    {
        fulcra::Knob knob;
        knob.ignoreMouseDown = c.ignoreMouseDown;
        knob.setValue (0.5, juce::dontSendNotification);

        const juce::Point<float> start (30.0f, 30.0f);
        const juce::Point<float> end (30.0f, 0.0f);
        knob.mouseDown (makeMouseEvent (knob, start, c.mods, start));
        knob.mouseDrag (makeMouseEvent (knob, end, c.mods, start));
        knob.mouseUp (makeMouseEvent (knob, end, juce::ModifierKeys(), start));

        EXPECT_EQ (knob.getValue() != 0.5, c.expectMoved) << "mods " << c.mods.getRawFlags();
    }
}

TEST (Knob, ModulationRingIsRedrawnWhileModulatedAndOnceMoreWhenItStops)
{
    fulcra::Knob knob;
    knob.setSize (60, 60);
    knob.setColour (fulcra::Knob::modulationColourId, juce::Colours::blue);
    float amount = 0.3f;
    knob.modulationSource = &amount;
    knob.setValue (0.2, juce::dontSendNotification);

    auto countOpaquePixels = [&knob]
    {
        int count = 0;

        for (int y = 0; y < knob.modulationImage.getHeight(); ++y)
            for (int x = 0; x < knob.modulationImage.getWidth(); ++x)
                if (knob.modulationImage.getPixelAt (x, y).getAlpha() > 0)
                    ++count;

        return count;
    };

    knob.timerCallback();
    EXPECT_TRUE (knob.wasModulated);
    const auto ringPixels = countOpaquePixels();
    EXPECT_GT (ringPixels, 0);

    // An amount past the end stops at the end of the arc: no larger ring than the full remaining range.
    amount = 5.0f;
    knob.timerCallback();
    const auto clampedPixels = countOpaquePixels();
    amount = 0.8f;
    knob.timerCallback();
    EXPECT_EQ (countOpaquePixels(), clampedPixels);

    amount = 0.0f;
    knob.timerCallback();
    EXPECT_FALSE (knob.wasModulated);
    EXPECT_EQ (countOpaquePixels(), 0);
}

TEST (Knob, DisabledRingIsGrey)
{
    fulcra::Knob knob;
    knob.setSize (60, 60);
    knob.setColour (fulcra::Knob::modulationColourId, juce::Colours::blue);
    float amount = 0.5f;
    knob.modulationSource = &amount;
    knob.setEnabled (false);

    knob.drawModulationToImage();

    juce::Colour strongest;

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (knob.modulationImage.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                strongest = knob.modulationImage.getPixelAt (x, y);

    EXPECT_NEAR (strongest.getAlpha(), 0x80, 2);
    EXPECT_NEAR (strongest.getRed(), 0x80, 3);
    EXPECT_NEAR (strongest.getBlue(), 0x80, 3);
}
