#include <gtest/gtest.h>

#include "SkinWriter.h"

namespace
{
    constexpr int knobFrames = 129;
    constexpr int switchFrames = 5;
    constexpr int selectorWidth = 830;
    constexpr int selectorHeight = 61;
    constexpr int knobDisplaySize = 622;
    constexpr double maxDecodedKnobBytes = 48.0e6;

    // Where the editor puts the switch relative to the knob's top-left corner.
    constexpr int switchOffsetInKnob = 466 - 315;
    constexpr int switchSize = 321;

    const char* const barFolders[] { "1-2 bar", "1 bar", "2 bars", "4 bars", "8 bars" };
    const char* const barStates[] { "off.png", "hover.png", "on.png" };

    juce::Rectangle<int> frameBounds (const juce::Image& strip, int frameCount, int frame)
    {
        const auto height = strip.getHeight() / frameCount;
        return { 0, frame * height, strip.getWidth(), height };
    }

    /** Counts the pixels that differ between two equally sized areas. */
    int countDifferentPixels (const juce::Image& a, juce::Rectangle<int> areaA,
                              const juce::Image& b, juce::Rectangle<int> areaB)
    {
        const juce::Image::BitmapData dataA (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData dataB (b, juce::Image::BitmapData::readOnly);
        int different = 0;

        for (int y = 0; y < areaA.getHeight(); ++y)
            for (int x = 0; x < areaA.getWidth(); ++x)
                if (dataA.getPixelColour (areaA.getX() + x, areaA.getY() + y)
                    != dataB.getPixelColour (areaB.getX() + x, areaB.getY() + y))
                    ++different;

        return different;
    }

    void expectEveryFrameDiffersFromThePrevious (const juce::Image& strip, int frameCount)
    {
        for (int frame = 1; frame < frameCount; ++frame)
        {
            SCOPED_TRACE (frame);
            EXPECT_GT (countDifferentPixels (strip, frameBounds (strip, frameCount, frame - 1),
                                             strip, frameBounds (strip, frameCount, frame)),
                       0);
        }
    }

    bool isFullyOpaque (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (data.getPixelColour (x, y).getAlpha() != 255)
                    return false;

        return true;
    }

    bool hasVisiblePixels (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (data.getPixelColour (x, y).getAlpha() > 128)
                    return true;

        return false;
    }

    int largestChannelDifference (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                           std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()) });
    }
}

/** Renders the skin once into a nested temporary folder and checks the files
    as the editor will read them, decoded from disk. */
class SkinRendererTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A unique folder per process: CTest runs each test in its own process, in parallel.
        root = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("tardigo-skin-test-" + juce::Uuid().toString()));
        const auto result = SkinWriter().writeSkin (skinFolder());
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    static void TearDownTestSuite()
    {
        root->deleteRecursively();
        delete root;
        root = nullptr;
    }

    static juce::File skinFolder() { return root->getChildFile ("nested/Skin"); }

    static juce::Image load (const juce::String& path)
    {
        return juce::ImageFileFormat::loadFrom (skinFolder().getChildFile (path));
    }

    static juce::Image barImage (int button, int state)
    {
        return load (juce::String ("bars buttons/") + barFolders[button] + "/" + barStates[state]);
    }

    static inline juce::File* root = nullptr;
};

TEST_F (SkinRendererTest, EveryImageTheEditorReadsExistsAndDecodes)
{
    juce::StringArray paths { "background.png", "big knob/knob_big_on.png", "big button/big_button.png" };

    for (auto* folder : barFolders)
        for (auto* state : barStates)
            paths.add (juce::String ("bars buttons/") + folder + "/" + state);

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        ASSERT_TRUE (skinFolder().getChildFile (path).existsAsFile());
        EXPECT_TRUE (load (path).isValid());
    }
}

TEST_F (SkinRendererTest, BackgroundFillsTheDesignCanvasOpaquely)
{
    const auto background = load ("background.png");

    EXPECT_EQ (background.getWidth(), 1252);
    EXPECT_EQ (background.getHeight(), 870);
    EXPECT_TRUE (isFullyOpaque (background));
}

TEST_F (SkinRendererTest, KnobStripHasSquareFramesWithinTheMemoryBudget)
{
    const auto strip = load ("big knob/knob_big_on.png");

    ASSERT_EQ (strip.getHeight() % knobFrames, 0);
    const auto frameHeight = strip.getHeight() / knobFrames;
    EXPECT_EQ (strip.getWidth(), frameHeight);
    EXPECT_LT ((double) knobFrames * strip.getWidth() * frameHeight * 4.0, maxDecodedKnobBytes);
    EXPECT_GE (frameHeight, knobDisplaySize / 3) << "too coarse for the 622-pixel knob";
}

TEST_F (SkinRendererTest, EveryKnobStepShowsADifferentFrame)
{
    const auto strip = load ("big knob/knob_big_on.png");

    expectEveryFrameDiffersFromThePrevious (strip, knobFrames);
}

TEST_F (SkinRendererTest, KnobMovesOnlyOutsideTheSwitchThatCoversItsCentre)
{
    // The switch covers this square of the knob whatever the knob's value, so
    // anything that moves there would be hidden.
    const auto strip = load ("big knob/knob_big_on.png");
    const auto first = frameBounds (strip, knobFrames, 0);
    const auto last = frameBounds (strip, knobFrames, knobFrames - 1);
    const auto scale = (double) first.getWidth() / knobDisplaySize;
    const auto coveredStart = juce::roundToInt (std::ceil (switchOffsetInKnob * scale));
    const auto coveredEnd = juce::roundToInt (std::floor ((switchOffsetInKnob + switchSize) * scale));
    const juce::Rectangle<int> covered { coveredStart, coveredStart, coveredEnd - coveredStart, coveredEnd - coveredStart };

    EXPECT_EQ (countDifferentPixels (strip, covered + first.getPosition(), strip, covered + last.getPosition()), 0);
    EXPECT_GT (countDifferentPixels (strip, first, strip, last), 0);
}

TEST_F (SkinRendererTest, SwitchStripRunsFromOffToOnInOpaqueFrames)
{
    const auto strip = load ("big button/big_button.png");

    ASSERT_EQ (strip.getHeight() % switchFrames, 0);
    EXPECT_EQ (strip.getWidth(), switchSize);
    EXPECT_EQ (strip.getHeight() / switchFrames, switchSize);
    EXPECT_TRUE (isFullyOpaque (strip)) << "the editor marks the switch opaque";

    expectEveryFrameDiffersFromThePrevious (strip, switchFrames);
}

TEST_F (SkinRendererTest, SwitchCornersBlendIntoTheKnobFaceBeneath)
{
    const auto knob = load ("big knob/knob_big_on.png");
    const auto switchStrip = load ("big button/big_button.png");
    const auto scale = (double) knob.getWidth() / knobDisplaySize;
    constexpr int inset = 4;

    // Each corner of each switch frame against the knob pixel under it, as the
    // editor stretches the knob frame to its display size.
    const juce::Point<int> corners[] { { inset, inset },
                                       { switchSize - 1 - inset, inset },
                                       { inset, switchSize - 1 - inset },
                                       { switchSize - 1 - inset, switchSize - 1 - inset } };

    for (int frame = 0; frame < switchFrames; ++frame)
    {
        for (const auto corner : corners)
        {
            SCOPED_TRACE (juce::String (frame) + " at " + corner.toString());
            const auto onKnob = (corner + juce::Point<int> (switchOffsetInKnob, switchOffsetInKnob)).toDouble() * scale;
            const auto knobColour = knob.getPixelAt (juce::roundToInt (onKnob.x), juce::roundToInt (onKnob.y));
            const auto switchColour = switchStrip.getPixelAt (corner.x, corner.y + frame * switchSize);
            EXPECT_LE (largestChannelDifference (knobColour, switchColour), 3);
        }
    }
}

TEST_F (SkinRendererTest, BarButtonsFillTheSelectorWhenPlacedWithTheirOverlaps)
{
    constexpr int overlaps[] { 0, 5, 2, 3, 6 };
    int x = 0;
    int right = 0;

    for (int button = 0; button < 5; ++button)
    {
        SCOPED_TRACE (barFolders[button]);
        const auto off = barImage (button, 0);
        ASSERT_TRUE (off.isValid());

        x -= overlaps[button];
        EXPECT_GE (x, button == 0 ? 0 : 1) << "a button would hide the one before it";
        right = x + off.getWidth();
        x = right;

        for (int state = 0; state < 3; ++state)
        {
            const auto image = barImage (button, state);
            EXPECT_EQ (image.getHeight(), selectorHeight) << barStates[state];
            EXPECT_EQ (image.getWidth(), off.getWidth()) << barStates[state];
        }
    }

    EXPECT_EQ (right, selectorWidth);
}

TEST_F (SkinRendererTest, EachBarButtonStateLooksDifferentAndShowsItsLabel)
{
    for (int button = 0; button < 5; ++button)
    {
        SCOPED_TRACE (barFolders[button]);
        const juce::Image images[] { barImage (button, 0), barImage (button, 1), barImage (button, 2) };
        const auto whole = images[0].getBounds();

        EXPECT_GT (countDifferentPixels (images[0], whole, images[1], whole), 0) << "off and hover";
        EXPECT_GT (countDifferentPixels (images[0], whole, images[2], whole), 0) << "off and on";
        EXPECT_GT (countDifferentPixels (images[1], whole, images[2], whole), 0) << "hover and on";
        EXPECT_TRUE (hasVisiblePixels (images[0])) << "an off button with no label is invisible";
    }
}

TEST_F (SkinRendererTest, ReplacingASkinLeavesNoStaleImageBehind)
{
    const auto installed = root->getChildFile ("installed/Skin");
    const auto stale = installed.getChildFile ("big knob/old_knob.png");
    ASSERT_TRUE (stale.create().wasOk());

    const auto result = SkinWriter().replaceSkin (installed);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (installed.getChildFile ("big knob/knob_big_on.png").existsAsFile());
    EXPECT_EQ (installed.getParentDirectory().findChildFiles (juce::File::findDirectories, false).size(), 1)
        << "the staging folder was left behind";
}

TEST_F (SkinRendererTest, WritingWhereAFileBlocksTheFolderReportsFailure)
{
    const auto blocker = root->getChildFile ("blocked");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    EXPECT_TRUE (SkinWriter().writeSkin (blocker.getChildFile ("Skin")).failed());
    EXPECT_TRUE (SkinWriter().replaceSkin (blocker.getChildFile ("Skin")).failed());
    EXPECT_TRUE (blocker.existsAsFile());
}
