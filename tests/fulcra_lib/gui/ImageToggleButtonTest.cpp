/*
 * Tests how `ImageToggleButton` picks among its on, off and hover images, how it stretches the
 * chosen image over its bounds, the optional On/Off text, and default drawing through the framed
 * look. The fixture gives each image a distinct solid colour, turns `hoverGlow` off and sizes the
 * button to 40×20. `shown` maps what `getImageToShow` returns back to the image it matches.
 */
#include "GuiTestSupport.h"

using testing_helpers::makeMouseEvent;
using gui_test_support::paintToImage;

namespace
{
    juce::Image solidImage (juce::Colour colour, int size = 2)
    {
        juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
        image.clear (image.getBounds(), colour);
        return image;
    }

    class ImageToggleButtonTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            button.onImage = solidImage (juce::Colours::green);
            button.offImage = solidImage (juce::Colours::blue);
            button.hoverImage = solidImage (juce::Colours::yellow);
            button.hoverGlow = false;
            button.setSize (40, 20);
        }

        enum class Shown { on, off, hover, nothing };

        // An invalid image, or one matching none of the three, counts as nothing shown.
        Shown shown (bool mouseIsOver) const
        {
            const auto image = button.getImageToShow (mouseIsOver);

            if (! image.isValid())           return Shown::nothing;
            if (image == button.onImage)     return Shown::on;
            if (image == button.offImage)    return Shown::off;
            if (image == button.hoverImage)  return Shown::hover;
            return Shown::nothing;
        }

        fulcra::ImageToggleButton button;
    };
}

TEST_F (ImageToggleButtonTest, ChoosesTheImageByStateHoverAndPress)
{
    struct Case { bool on; bool over; bool held; Shown expected; };

    // On always shows the on image. Off shows the hover image only when the mouse is over and not
    // held; otherwise it shows the off image.
    const Case cases[] = {
        { true, false, false, Shown::on },
        { true, true, false, Shown::on },
        { true, true, true, Shown::on },
        { false, false, false, Shown::off },
        { false, true, false, Shown::hover },
        { false, true, true, Shown::off },
        { false, false, true, Shown::off },
    };

    for (const auto& c : cases)
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        const juce::Point<float> centre (20.0f, 10.0f);

        if (c.held)
            button.mouseDown (makeMouseEvent (button, centre, juce::ModifierKeys::leftButtonModifier, centre));

        EXPECT_EQ (shown (c.over), c.expected) << c.on << c.over << c.held;

        if (c.held)
        {
            // Released outside the button, the press must still clear, so the next case starts
            // unpressed.
            button.mouseUp (makeMouseEvent (button, { -5.0f, -5.0f }, juce::ModifierKeys(), centre));
            EXPECT_FALSE (button.pressed);
        }
    }
}

TEST_F (ImageToggleButtonTest, HoverWithoutHoverImageShowsNothing)
{
    // With no hover image, hovering shows nothing rather than falling back to the off image.
    button.hoverImage = {};

    EXPECT_EQ (shown (true), Shown::nothing);
    EXPECT_EQ (shown (false), Shown::off);
}

TEST_F (ImageToggleButtonTest, ImagesAreStretchedOverTheBounds)
{
    // The 2×2 image must cover the whole 40×20 button, corners included.
    const auto offPaint = paintToImage (button);
    EXPECT_EQ (offPaint.getPixelAt (1, 1), juce::Colours::blue);
    EXPECT_EQ (offPaint.getPixelAt (38, 18), juce::Colours::blue);

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (paintToImage (button).getPixelAt (20, 10), juce::Colours::green);
}

TEST_F (ImageToggleButtonTest, OnOffTextFollowsEachClickWhenAsked)
{
    EXPECT_EQ (button.getButtonText(), "Off");

    button.setToggleState (true, juce::sendNotification);
    // The text does not follow the state until `showOnOffText` is set.
    EXPECT_EQ (button.getButtonText(), "Off");

    button.showOnOffText = true;
    button.setToggleState (false, juce::sendNotification);
    EXPECT_EQ (button.getButtonText(), "Off");
    button.setToggleState (true, juce::sendNotification);
    EXPECT_EQ (button.getButtonText(), "On");
}

TEST (ImageToggleButtonGlow, WithoutTheMouseOnlyTheFramedTextIsDrawn)
{
    fulcra::FulcraDefaultLookAndFeel lookAndFeel;
    fulcra::ImageToggleButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setButtonText ({});
    button.setSize (40, 20);

    // With no images set and no mouse over it, the middle stays transparent and only the grey
    // frame on the top edge is drawn.
    const auto image = paintToImage (button);
    EXPECT_TRUE (image.getPixelAt (20, 10).isTransparent());
    EXPECT_EQ (image.getPixelAt (20, 0), juce::Colours::grey);
    button.setLookAndFeel (nullptr);
}
