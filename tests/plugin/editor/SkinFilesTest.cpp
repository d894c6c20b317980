#include "EditorTestSupport.h"
#include "PngTestFiles.h"

using namespace editor_test_support;

namespace
{
    /** Number of pixels inside the area that are not of the colour, and outside it not black. */
    int countPixelsOtherThan (const juce::Image& image, juce::Rectangle<int> area, juce::Colour insideColour)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (data.getPixelColour (x, y) != (area.contains (x, y) ? insideColour : juce::Colours::black))
                    ++count;

        return count;
    }

    class SkinFilesTest : public EditorFixture {};

    class DamagedSkinTest : public SkinFilesTest,
                            public ::testing::WithParamInterface<png_test_files::BadFile> {};
}

// Every image of the skin is the same bad file: the editor opens with none of them.
TEST_P (DamagedSkinTest, ThePanelBuildsAndPaintsWithoutTheImages)
{
    const auto content = GetParam().make();

    for (const auto& file : skinImageFiles())
        png_test_files::writeFile (file, content);

    openEditor();

    EXPECT_FALSE (panel->backgroundImage.isValid());
    EXPECT_FALSE (panel->bigKnob->filmStrip.isValid());
    EXPECT_FALSE (panel->bigButton->knob.filmStrip.isValid());
    EXPECT_FALSE (panel->bigKnob->useLookAndFeel) << "a knob whose strip failed still draws no body";

    ASSERT_EQ (panel->barSelector->buttons.size(), barButtonCount);

    for (int i = 0; i < barButtonCount; ++i)
    {
        SCOPED_TRACE (i);
        const auto& button = *panel->barSelector->buttons[i];
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (expected_layout::barButtonXWithoutImages[(size_t) i], 0, 0, 0));
        EXPECT_FALSE (button.offImage.isValid() || button.hoverImage.isValid() || button.onImage.isValid());
    }

    // Black fill and nothing on it: no background, no knob body, no buttons. The
    // switch is opaque, so the panel leaves its area to it, and it draws nothing.
    EXPECT_EQ (countPixelsOtherThan (panel->createComponentSnapshot (panel->getLocalBounds()),
                                     panel->bigButton->getBounds(), juce::Colours::transparentBlack),
               0);
}

INSTANTIATE_TEST_SUITE_P (EveryImage, DamagedSkinTest, ::testing::ValuesIn (png_test_files::badFiles()),
                          png_test_files::nameOf);

// The skin the product ships, as its renderer writes it, passes the loader's checks whole.
TEST_F (SkinFilesTest, TheRenderedSkinLoadsCompletelyAndOnlyOnce)
{
    constexpr int renderTimeoutMs = 120000;

    juce::ChildProcess renderer;
    ASSERT_TRUE (renderer.start (juce::StringArray { TARDIGO_SKIN_TOOL, skinFolder().getFullPathName() }));
    ASSERT_TRUE (renderer.waitForProcessToFinish (renderTimeoutMs));
    ASSERT_EQ (renderer.getExitCode(), 0u) << renderer.readAllProcessOutput();

    openEditor();

    EXPECT_EQ (panel->backgroundImage.getBounds(), juce::Rectangle<int> (designWidth, designHeight));
    // The renderer draws the knob's frames smaller than the knob and the switch's at its size.
    constexpr int renderedKnobFrameSize = 300;
    const int switchFrameSize = expected_layout::bigButton.getWidth();
    EXPECT_EQ (panel->bigKnob->filmStrip.getBounds(),
               juce::Rectangle<int> (renderedKnobFrameSize, renderedKnobFrameSize * expected_layout::bigKnobFrames));
    EXPECT_EQ (panel->bigButton->knob.filmStrip.getBounds(),
               juce::Rectangle<int> (switchFrameSize, switchFrameSize * expected_layout::bigButtonFrames));

    for (auto* button : panel->barSelector->buttons)
    {
        EXPECT_TRUE (button->offImage.isValid() && button->hoverImage.isValid() && button->onImage.isValid());
        EXPECT_EQ (button->getHeight(), 61);
    }

    const auto background = panel->backgroundImage;
    const auto knobStrip = panel->bigKnob->filmStrip;
    editor.reset();

    // Reopened, the editor gets the very images it had: nothing is decoded again.
    openEditor();
    EXPECT_EQ (panel->backgroundImage, background);
    EXPECT_EQ (panel->bigKnob->filmStrip, knobStrip);
}
