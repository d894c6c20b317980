/*
 * Paints standard JUCE components and single look-and-feel parts with `FulcraDefaultLookAndFeel`
 * into software images, and checks individual pixels against the expected colours. The fixture
 * paints either a whole component over black, so partly transparent arcs can be told apart, or one
 * 300×48 popup item. Buttons are expected as frames with no fill or tick, and rotary arcs in the
 * accent or in grey. Menu items share one height and are highlighted in the accent, separators are
 * two lines, the corner resizer follows the mouse, and popups keep a 40-point font unscaled. Red
 * is the colour the tests expect for the accent.
 */
#include "GuiTestSupport.h"

using gui_test_support::paintToImage;

namespace
{
    class LookAndFeelTest : public ::testing::Test
    {
    protected:
        /** Paints the component over opaque black, so tints stay visible. */
        juce::Image paintOverBlack (juce::Component& c)
        {
            // The look-and-feel is set only for the paint and removed before returning, so the
            // component keeps no pointer to the fixture member.
            c.setLookAndFeel (&lookAndFeel);
            juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            c.paintEntireComponent (g, false);
            c.setLookAndFeel (nullptr);
            return image;
        }

        juce::Image paintMenuItem (bool isSeparator, bool isActive, bool isHighlighted)
        {
            // 48 pixels is the ideal item height checked below, so row 24 is the item's middle.
            juce::Image image (juce::Image::ARGB, 300, 48, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, 300, 48 }, isSeparator, isActive, isHighlighted,
                                           false, false, "x", {}, nullptr, nullptr);
            return image;
        }

        fulcra::FulcraDefaultLookAndFeel lookAndFeel;
    };

    const auto accent = juce::Colours::red;
}

TEST_F (LookAndFeelTest, ToggleButtonIsAFramedTextWithoutTick)
{
    struct Case { bool on; bool enabled; juce::Colour frame; };

    // On, the frame is the accent brightened by half; disabled, it is grey at half alpha.
    const Case cases[] = {
        { false, true, juce::Colours::grey },
        { true, true, accent.brighter (0.5f) },
        { false, false, juce::Colours::grey.withAlpha (0.5f) },
    };

    for (const auto& c : cases)
    {
        juce::ToggleButton button;
        button.setSize (100, 30);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        button.setLookAndFeel (&lookAndFeel);
        const auto image = paintToImage (button);
        button.setLookAndFeel (nullptr);

        // Where the framework's look draws its tick box, nothing is drawn.
        EXPECT_TRUE (image.getPixelAt (12, 15).isTransparent()) << c.on << c.enabled;
        EXPECT_TRUE (image.getPixelAt (50, 15).isTransparent()) << c.on << c.enabled;
        // Row 0 is the top edge, where the frame is drawn. Only alpha, red and green are compared,
        // each within 2.
        const auto frame = image.getPixelAt (50, 0);
        EXPECT_NEAR (frame.getAlpha(), c.frame.getAlpha(), 2) << c.on << c.enabled;
        EXPECT_NEAR (frame.getRed(), c.frame.getRed(), 2) << c.on << c.enabled;
        EXPECT_NEAR (frame.getGreen(), c.frame.getGreen(), 2) << c.on << c.enabled;
    }
}

TEST_F (LookAndFeelTest, TextButtonIsNeverFilled)
{
    for (auto on : { false, true })
    {
        juce::TextButton button;
        button.setSize (100, 30);
        button.setToggleState (on, juce::dontSendNotification);
        button.setLookAndFeel (&lookAndFeel);
        const auto image = paintToImage (button);
        button.setLookAndFeel (nullptr);

        EXPECT_TRUE (image.getPixelAt (50, 15).isTransparent()) << on;
        EXPECT_TRUE (image.getPixelAt (5, 5).isTransparent()) << on;
        // The frame is exact accent on the top and left edges whether or not the button is on.
        EXPECT_EQ (image.getPixelAt (50, 0), accent) << on;
        EXPECT_EQ (image.getPixelAt (0, 15), accent) << on;
    }
}

TEST_F (LookAndFeelTest, DisabledRotarySliderIsGreyAndEnabledIsAccent)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setSize (100, 100);
    // At the maximum, the value arc spans the whole rotary range.
    slider.setValue (slider.getMaximum(), juce::dontSendNotification);

    // (50, 12) lies on the value arc at the top of a full-range rotary slider.
    const auto enabledArc = paintOverBlack (slider).getPixelAt (50, 12);
    EXPECT_GT (enabledArc.getRed(), 150);
    EXPECT_LT (enabledArc.getGreen(), 80);

    slider.setEnabled (false);
    const auto disabledArc = paintOverBlack (slider).getPixelAt (50, 12);
    // A grey pixel: green and blue within 2 of each other, not too dark, and red close to green.
    EXPECT_NEAR (disabledArc.getGreen(), disabledArc.getBlue(), 2);
    EXPECT_GT (disabledArc.getGreen(), 40);
    EXPECT_LT (disabledArc.getRed() - disabledArc.getGreen(), 40);
}

TEST_F (LookAndFeelTest, BipolarRotarySliderStartsItsArcInTheMiddle)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setSize (100, 100);
    // The midpoint of the range.
    slider.setValue (0.5 * (slider.getMinimum() + slider.getMaximum()), juce::dontSendNotification);

    // (14, 38) lies on the arc between the start of the range and its middle.
    EXPECT_GT (paintOverBlack (slider).getPixelAt (14, 38).getRed(), 150);

    // With the "uni" property set, the same pixel must no longer be accent red.
    slider.getProperties().set ("uni", true);
    EXPECT_LT (paintOverBlack (slider).getPixelAt (14, 38).getRed(), 60);
}

TEST_F (LookAndFeelTest, MenuItemsAndSeparatorsShareOneIdealHeight)
{
    const juce::String text ("Midi Learn");
    int itemWidth = 0, itemHeight = 0, separatorWidth = 0, separatorHeight = 0;

    lookAndFeel.getIdealPopupMenuItemSize (text, false, 0, itemWidth, itemHeight);
    // A separator with id 17 must return the same height as a text item.
    lookAndFeel.getIdealPopupMenuItemSize (text, true, 17, separatorWidth, separatorHeight);

    EXPECT_EQ (itemHeight, 48);
    EXPECT_EQ (separatorHeight, 48);
    // Width is the text width in a 40-point font rounded up, plus 96: a width of 180.2 gives 181 +
    // 96 = 277.
    EXPECT_EQ (itemWidth, (int) std::ceil (juce::Font (40.0f).getStringWidthFloat (text)) + 96);
}

TEST_F (LookAndFeelTest, HighlightedItemIsFilledWithTheAccentEvenWhenInactive)
{
    for (auto active : { true, false })
    {
        const auto image = paintMenuItem (false, active, true);
        EXPECT_EQ (image.getPixelAt (280, 24), accent) << active;
        // The highlight fill must not reach the item's corner pixel.
        EXPECT_TRUE (image.getPixelAt (0, 0).isTransparent()) << active;
    }

    EXPECT_TRUE (paintMenuItem (false, true, false).getPixelAt (280, 24).isTransparent());
}

TEST_F (LookAndFeelTest, SeparatorDrawsADarkThenALightLineAtItsMiddle)
{
    const auto image = paintMenuItem (true, true, false);

    // A dark line at alpha 0x33 at row 23 and a light line at alpha 0x66 at row 24. Nothing is
    // drawn in the rows around them or at x = 2, near the left edge.
    EXPECT_EQ (image.getPixelAt (150, 23).getARGB(), 0x33000000u);
    EXPECT_EQ (image.getPixelAt (150, 24), juce::Colour (0x66ffffff));
    EXPECT_TRUE (image.getPixelAt (150, 22).isTransparent());
    EXPECT_TRUE (image.getPixelAt (150, 25).isTransparent());
    EXPECT_TRUE (image.getPixelAt (2, 23).isTransparent());
}

TEST_F (LookAndFeelTest, CornerResizerLightsUpInTheAccentUnderTheMouse)
{
    auto paintResizer = [this] (bool over)
    {
        juce::Image image (juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        lookAndFeel.drawCornerResizer (g, 20, 20, over, false);
        return image;
    };

    // Compares only RGB, each within 2, ignoring alpha.
    auto isClose = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
            && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    // (19, 19) lies on the first diagonal stroke.
    EXPECT_TRUE (isClose (paintResizer (true).getPixelAt (19, 19), accent));
    EXPECT_TRUE (isClose (paintResizer (false).getPixelAt (19, 19), juce::Colours::darkgrey));
    EXPECT_TRUE (paintResizer (false).getPixelAt (2, 2).isTransparent());
}

TEST_F (LookAndFeelTest, PopupMenusAreNotScaledWithTheEditor)
{
    EXPECT_FALSE (lookAndFeel.shouldPopupMenuScaleWithTargetComponent (juce::PopupMenu::Options()));
    // The same height used in the width calculation above.
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 40.0f);
}
