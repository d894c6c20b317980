#include <gtest/gtest.h>

#include "ProductFiles.h"
#include "SkinWriter.h"

namespace
{
    using namespace panel_layout;

    constexpr double maxDecodedKnobBytes = 48.0e6;

    // A shell comparing a few checksums: instant, far longer on a loaded machine.
    constexpr int shellTimeoutMs = 30000;

    // Where the panel puts the switch relative to the knob's top-left corner.
    constexpr juce::Point<int> switchOffsetInKnob = bigButton.getPosition() - bigKnob.getPosition();

    const char* const barStates[] { product_files::barButtonOffImageName, product_files::barButtonHoverImageName,
                                    product_files::barButtonOnImageName };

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

    static juce::Image load (const juce::File& file) { return juce::ImageFileFormat::loadFrom (file); }
    static juce::Image background() { return load (product_files::getBackgroundImage (skinFolder())); }
    static juce::Image knobStrip() { return load (product_files::getBigKnobStrip (skinFolder())); }
    static juce::Image switchStrip() { return load (product_files::getBigButtonStrip (skinFolder())); }

    static juce::Image barImage (int button, int state)
    {
        return load (product_files::getBarButtonFolder (skinFolder(), button).getChildFile (barStates[state]));
    }

    static inline juce::File* root = nullptr;
};

TEST_F (SkinRendererTest, EveryImageTheEditorReadsExistsAndDecodes)
{
    // Spelled out: this is the layout on disk that an installed skin has.
    juce::StringArray paths { "background.png", "big knob/knob_big_on.png", "big button/big_button.png" };

    for (auto* folder : { "1-2 bar", "1 bar", "2 bars", "4 bars", "8 bars" })
        for (auto* state : { "off.png", "hover.png", "on.png" })
            paths.add (juce::String ("bars buttons/") + folder + "/" + state);

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        ASSERT_TRUE (skinFolder().getChildFile (path).existsAsFile());
        EXPECT_TRUE (load (skinFolder().getChildFile (path)).isValid());
    }

    EXPECT_EQ (skinFolder().findChildFiles (juce::File::findFiles, true).size(), paths.size())
        << "an image the editor does not read";
}

TEST_F (SkinRendererTest, InstallsWhereThePluginReadsItsSkin)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                              .getChildFile ("Application Support/FulcraVST/Tardigo/Skin");

    EXPECT_EQ (SkinWriter::getInstalledSkinFolder(), expected);
}

/*  The install script tells from the committed checksum list, before it builds
    anything, whether an installed skin is this version's; so the list must be
    what the tool renders. Checked with the script's own comparison. */
TEST_F (SkinRendererTest, RendersExactlyTheCommittedChecksumList)
{
    const auto runInstallCommon = [] (const char* function)
    {
        juce::ChildProcess shell;
        const juce::StringArray command { "bash", "-c", juce::String ("source \"$1\" && ") + function + " \"$2\"", "bash",
                                          TARDIGO_INSTALL_COMMON, skinFolder().getFullPathName() };
        std::pair<bool, juce::String> result { false, {} };

        if (shell.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            result.second = shell.readAllProcessOutput();
            result.first = shell.waitForProcessToFinish (shellTimeoutMs) && shell.getExitCode() == 0;
        }

        return result;
    };

    EXPECT_TRUE (runInstallCommon ("holds_current_skin").first)
        << "the rendered skin differs from tools/skin/rendered-skin.sha256; if the change is meant, "
           "put this list there:\n" << runInstallCommon ("list_skin_checksums").second;
}

TEST_F (SkinRendererTest, BackgroundFillsTheDesignCanvasOpaquely)
{
    const auto image = background();

    EXPECT_EQ (image.getWidth(), designWidth);
    EXPECT_EQ (image.getHeight(), designHeight);
    EXPECT_TRUE (isFullyOpaque (image));
}

TEST_F (SkinRendererTest, KnobStripHasSquareFramesWithinTheMemoryBudget)
{
    const auto strip = knobStrip();

    ASSERT_EQ (strip.getHeight() % bigKnobFrames, 0);
    const auto frameHeight = strip.getHeight() / bigKnobFrames;
    EXPECT_EQ (strip.getWidth(), frameHeight);
    EXPECT_LT ((double) bigKnobFrames * strip.getWidth() * frameHeight * 4.0, maxDecodedKnobBytes);
    EXPECT_GE (frameHeight, bigKnob.width / 3) << "too coarse for the knob's size on the panel";
}

TEST_F (SkinRendererTest, EveryKnobStepShowsADifferentFrame)
{
    const auto strip = knobStrip();

    expectEveryFrameDiffersFromThePrevious (strip, bigKnobFrames);
}

TEST_F (SkinRendererTest, KnobMovesOnlyOutsideTheSwitchThatCoversItsCentre)
{
    // The switch covers this square of the knob whatever the knob's value, so
    // anything that moves there would be hidden.
    const auto strip = knobStrip();
    const auto first = frameBounds (strip, bigKnobFrames, 0);
    const auto last = frameBounds (strip, bigKnobFrames, bigKnobFrames - 1);
    const auto scale = (double) first.getWidth() / bigKnob.width;
    const auto inside = [scale] (int from, int size)
    {
        return std::pair { juce::roundToInt (std::ceil (from * scale)), juce::roundToInt (std::floor ((from + size) * scale)) };
    };
    const auto [left, right] = inside (switchOffsetInKnob.x, bigButton.width);
    const auto [top, bottom] = inside (switchOffsetInKnob.y, bigButton.height);
    const auto covered = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);

    EXPECT_EQ (countDifferentPixels (strip, covered + first.getPosition(), strip, covered + last.getPosition()), 0);
    EXPECT_GT (countDifferentPixels (strip, first, strip, last), 0);
}

TEST_F (SkinRendererTest, SwitchStripRunsFromOffToOnInOpaqueFrames)
{
    const auto strip = switchStrip();

    ASSERT_EQ (strip.getHeight() % bigButtonFrames, 0);
    EXPECT_EQ (strip.getWidth(), bigButton.width);
    EXPECT_EQ (strip.getHeight() / bigButtonFrames, bigButton.height);
    EXPECT_TRUE (isFullyOpaque (strip)) << "the editor marks the switch opaque";

    expectEveryFrameDiffersFromThePrevious (strip, bigButtonFrames);
}

TEST_F (SkinRendererTest, SwitchCornersBlendIntoTheKnobFaceBeneath)
{
    const auto knob = knobStrip();
    const auto switches = switchStrip();
    const auto scale = (double) knob.getWidth() / bigKnob.width;
    constexpr int inset = 4;
    constexpr int lastX = bigButton.width - 1 - inset;
    constexpr int lastY = bigButton.height - 1 - inset;

    // Each corner of each switch frame against the knob pixel under it, as the
    // editor stretches the knob frame to its display size.
    const juce::Point<int> corners[] { { inset, inset }, { lastX, inset }, { inset, lastY }, { lastX, lastY } };

    for (int frame = 0; frame < bigButtonFrames; ++frame)
    {
        for (const auto corner : corners)
        {
            SCOPED_TRACE (juce::String (frame) + " at " + corner.toString());
            const auto onKnob = (corner + switchOffsetInKnob).toDouble() * scale;
            const auto knobColour = knob.getPixelAt (juce::roundToInt (onKnob.x), juce::roundToInt (onKnob.y));
            const auto switchColour = switches.getPixelAt (corner.x, corner.y + frame * bigButton.height);
            EXPECT_LE (largestChannelDifference (knobColour, switchColour), 3);
        }
    }
}

TEST_F (SkinRendererTest, BarButtonsFillTheSelectorWhenPlacedWithTheirOverlaps)
{
    int x = 0;
    int right = 0;

    for (int button = 0; button < barButtonCount; ++button)
    {
        SCOPED_TRACE (button);
        const auto off = barImage (button, 0);
        ASSERT_TRUE (off.isValid());

        x -= barButtonOverlaps[(size_t) button];
        EXPECT_GE (x, button == 0 ? 0 : 1) << "a button would hide the one before it";
        right = x + off.getWidth();
        x = right;

        for (int state = 0; state < 3; ++state)
        {
            const auto image = barImage (button, state);
            EXPECT_EQ (image.getHeight(), barSelector.height) << barStates[state];
            EXPECT_EQ (image.getWidth(), off.getWidth()) << barStates[state];
        }
    }

    EXPECT_EQ (right, barSelector.width);
}

TEST_F (SkinRendererTest, EachBarButtonStateLooksDifferentAndShowsItsLabel)
{
    for (int button = 0; button < barButtonCount; ++button)
    {
        SCOPED_TRACE (button);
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
