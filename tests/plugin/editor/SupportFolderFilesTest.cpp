#include "EditorTestSupport.h"
#include "SpecialFiles.h"

using namespace editor_test_support;
using special_files::Kind;
using testing_helpers::HangWatchdog;

namespace
{
    enum class Place { sizeFile, background, lastBarButtonImage };

    const char* nameOf (Place place)
    {
        switch (place)
        {
            case Place::sizeFile:           return "SizeFile";
            case Place::background:         return "Background";
            case Place::lastBarButtonImage: return "LastBarButtonImage";
        }

        return "?";
    }

    constexpr int barButtonWidth = 160, barButtonHeight = 61;

    /** A complete small skin and a half-size size file, then one of them replaced
        by a file that is no regular file. */
    class SupportFolderFilesTest : public EditorFixture,
                                   public ::testing::WithParamInterface<std::tuple<Kind, Place>>
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            writePng (product_files::getBackgroundImage (skinFolder()), 200, 100, juce::Colours::blue);
            writePng (product_files::getBigKnobStrip (skinFolder()), 30, 30 * panel_layout::bigKnobFrames, juce::Colours::red);

            for (int i = 0; i < panel_layout::barButtonCount; ++i)
                writeBarButtonImages (i, barButtonWidth, barButtonHeight);

            writeSizeFile ("<GUISize width=\"626\" height=\"435\"/>");
        }

        juce::File fileAt (Place place) const
        {
            switch (place)
            {
                case Place::sizeFile:
                    return productFolder().getChildFile (fulcra::TavoAudioProcessorEditor::sizeFileName);
                case Place::background:
                    return product_files::getBackgroundImage (skinFolder());
                case Place::lastBarButtonImage:
                    return product_files::getBarButtonFolder (skinFolder(), panel_layout::barButtonCount - 1)
                        .getChildFile (product_files::barButtonOnImageName);
            }

            return {};
        }
    };

    std::string caseName (const ::testing::TestParamInfo<std::tuple<Kind, Place>>& info)
    {
        return std::string (special_files::nameOf (std::get<0> (info.param))) + "As" + nameOf (std::get<1> (info.param));
    }
}

// The message thread must never wait on the support folder: such a file counts as
// missing, and everything else still loads.
TEST_P (SupportFolderFilesTest, TheEditorOpensWithThatFileMissing)
{
    const auto [kind, place] = GetParam();
    const special_files::SpecialFile special (kind, fileAt (place));
    ASSERT_TRUE (special.wasMade());

    {
        const HangWatchdog watchdog ("Opening the editor");
        openEditor();
    }

    const auto sizeFileMissing = place == Place::sizeFile;
    EXPECT_EQ (editor->getWidth(), sizeFileMissing ? designWidth : designWidth / 2);
    EXPECT_EQ (editor->getHeight(), sizeFileMissing ? designHeight : designHeight / 2);

    EXPECT_EQ (panel->backgroundImage.isValid(), place != Place::background);
    EXPECT_TRUE (panel->bigKnob->filmStrip.isValid());

    const auto& buttons = panel->barSelector->buttons;
    ASSERT_EQ (buttons.size(), panel_layout::barButtonCount);

    for (auto* button : buttons)
    {
        EXPECT_TRUE (button->offImage.isValid() && button->hoverImage.isValid());
        EXPECT_EQ (button->getHeight(), barButtonHeight);
    }

    EXPECT_EQ (buttons.getLast()->onImage.isValid(), place != Place::lastBarButtonImage);
}

INSTANTIATE_TEST_SUITE_P (EveryKindAndPlace, SupportFolderFilesTest,
                          ::testing::Combine (::testing::ValuesIn (special_files::allKinds),
                                              ::testing::Values (Place::sizeFile, Place::background, Place::lastBarButtonImage)),
                          caseName);
