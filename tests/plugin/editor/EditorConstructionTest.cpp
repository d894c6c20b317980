#include "EditorTestSupport.h"

#include <optional>

using namespace editor_test_support;
using testing_helpers::drainMessageQueue;
using testing_helpers::runMessageLoopUntil;

namespace
{
    class EditorTest : public EditorFixture {};

    double singlePrecisionScale (int width) { return (double) ((float) width / (float) designWidth); }

    // A value no editor computes, to see whether the first size touched the property map.
    constexpr double untouchedRatio = 0.123;

    struct FirstSizeCase
    {
        const char* name;
        std::optional<const char*> sizeFile; // the root element; none: no file at all
        int uiWidth, uiHeight;
        int expectedWidth, expectedHeight;
        std::optional<double> expectedScale; // none: no transform, scale and "uiRatio" left alone
    };

    std::ostream& operator<< (std::ostream& os, const FirstSizeCase& c) { return os << c.name; }

    class FirstSizeTest : public EditorFixture,
                          public ::testing::WithParamInterface<FirstSizeCase> {};
}

TEST_P (FirstSizeTest, OpensAtTheRememberedOrStoredSize)
{
    const auto& c = GetParam();

    if (c.sizeFile.has_value())
        writeSizeFile (*c.sizeFile);

    processor->uiWidth = c.uiWidth;
    processor->uiHeight = c.uiHeight;
    processor->state.properties.set (fulcra::UI_SCALE_RATIO, untouchedRatio);

    openEditor();

    EXPECT_EQ (editor->getWidth(), c.expectedWidth);
    EXPECT_EQ (editor->getHeight(), c.expectedHeight);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, designWidth, designHeight)) << "the panel keeps its design size";

    const auto storedRatio = (double) processor->state.properties[fulcra::UI_SCALE_RATIO];

    if (c.expectedScale.has_value())
    {
        EXPECT_EQ (editor->scale, *c.expectedScale);
        EXPECT_EQ (storedRatio, *c.expectedScale);
        EXPECT_EQ (panel->getTransform(), juce::AffineTransform::scale ((float) *c.expectedScale));
    }
    else
    {
        EXPECT_TRUE (panel->getTransform().isIdentity());
        EXPECT_EQ (editor->scale, 0.5) << "the base's initial scale stays";
        EXPECT_EQ (storedRatio, untouchedRatio);
    }
}

INSTANTIATE_TEST_SUITE_P (Restored, FirstSizeTest, ::testing::Values (
    FirstSizeCase { "NoFileNoMemory", std::nullopt, 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "HalfSizeFile", "<GUISize width=\"626\" height=\"435\"/>", 0, 0, 626, 435, 0.5 },
    FirstSizeCase { "WidthOnly", "<GUISize width=\"939\"/>", 0, 0, 939, 870, 0.75 },
    FirstSizeCase { "LargerThanTheMaximum", "<GUISize width=\"2000\" height=\"1390\"/>", 0, 0, 2000, 1390, singlePrecisionScale (2000) },
    FirstSizeCase { "ScaleOnly", "<GUISize scale=\"0.5\"/>", 0, 0, 1252, 870, 1.0 },
    FirstSizeCase { "MemoryBeatsFile", "<GUISize width=\"1000\" height=\"695\"/>", 800, 556, 800, 556, singlePrecisionScale (800) },
    FirstSizeCase { "MemoryWithoutFile", std::nullopt, 800, 556, 800, 556, singlePrecisionScale (800) },
    FirstSizeCase { "MemoryWithoutHeightKeepsTheAspect", std::nullopt, 939, 0, 939, 652, 0.75 },
    FirstSizeCase { "AnyRootName", "<Other width=\"626\" height=\"435\"/>", 0, 0, 626, 435, 0.5 },
    FirstSizeCase { "LeadingDigitsCount", "<GUISize width=\" 700px\" height=\"487.9\"/>", 0, 0, 700, 487, singlePrecisionScale (700) },
    FirstSizeCase { "NamesMatchCase", "<GUISize Width=\"626\" HEIGHT=\"435\"/>", 0, 0, 1252, 870, 1.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A damaged size file must not give a zero or negative scale: the editor opens at the design size.
INSTANTIATE_TEST_SUITE_P (DamagedFile, FirstSizeTest, ::testing::Values (
    FirstSizeCase { "ZeroWidth", "<GUISize width=\"0\" height=\"435\"/>", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "NegativeWidth", "<GUISize width=\"-626\" height=\"435\"/>", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "TextWidth", "<GUISize width=\"wide\" height=\"435\"/>", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "EmptyWidth", "<GUISize width=\"\" height=\"435\"/>", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "ZeroHeight", "<GUISize width=\"626\" height=\"0\"/>", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "NegativeHeight", "<GUISize width=\"626\" height=\"-1\"/>", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "TextHeight", "<GUISize width=\"626\" height=\"tall\"/>", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "UnterminatedQuote", "<GUISize width=\"626\" height=\"435", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "UnmatchedTags", "<GUISize width=\"626\" height=\"435\"><Inner></GUISize>", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "NotXml", "626 x 435", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "AbsurdWidth", "<GUISize width=\"100000\" height=\"435\"/>", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "AbsurdHeight", "<GUISize width=\"626\" height=\"2000000000\"/>", 0, 0, 1252, 870, std::nullopt },
    FirstSizeCase { "AbsurdMemoryFallsBackToTheFile", "<GUISize width=\"626\" height=\"435\"/>", 100000, 69500, 626, 435, 0.5 },
    FirstSizeCase { "AbsurdMemoryWithoutFile", std::nullopt, 100000, 69500, 1252, 870, std::nullopt }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (EditorTest, SetsTheSizeLimitsAndTheCornerHandle)
{
    openEditor();

    EXPECT_EQ (editor->baseWidth, 1252);
    EXPECT_EQ (editor->baseHeight, 870);
    EXPECT_EQ (editor->getFixedAspectRatio(), (double) (1252.0f / 870.0f));
    EXPECT_EQ (editor->getMaximumWidth(), 1252);
    EXPECT_EQ (editor->getMaximumHeight(), 870);
    EXPECT_EQ (editor->getMinimumWidth(), 417);
    EXPECT_EQ (editor->getMinimumHeight(), 290);
    EXPECT_TRUE (editor->resetToHalfSize);
    EXPECT_FALSE (editor->sizeFileStoresScale);

    ASSERT_NE (editor->resizer, nullptr);
    EXPECT_EQ (editor->resizer->getParentComponent(), editor.get());
    EXPECT_TRUE (editor->resizer->isVisible());
    EXPECT_EQ (editor->resizer->getBounds(), juce::Rectangle<int> (1232, 850, 20, 20));
    EXPECT_EQ (editor->content.get(), panel);
    EXPECT_EQ (panel->getParentComponent(), editor.get());
    EXPECT_TRUE (panel->isVisible());
}

TEST_F (EditorTest, UsesTheStatesLookAndFeelForEveryWidget)
{
    openEditor();
    auto* lookAndFeel = processor->state.lookAndFeel.get();
    ASSERT_NE (lookAndFeel, nullptr);

    EXPECT_EQ (&editor->getLookAndFeel(), lookAndFeel);
    EXPECT_EQ (&panel->bigKnob->getLookAndFeel(), lookAndFeel);
    EXPECT_EQ (&panel->bigButton->knob.getLookAndFeel(), lookAndFeel);
    EXPECT_EQ (&panel->barSelector->buttons[0]->getLookAndFeel(), lookAndFeel);
    EXPECT_EQ (&editor->resizer->getLookAndFeel(), lookAndFeel);
}

TEST_F (EditorTest, BigButtonFollowsTimeOnAsTheEditorOpensWithoutTellingTheHost)
{
    HostObserver host;
    processor->addListener (&host);

    // Off: nothing switches, nothing animates.
    parameter (TIME_ON).setValue (0.0f);
    openEditor();
    auto* button = panel->bigButton.get();

    EXPECT_FALSE (button->getToggleState());
    EXPECT_FALSE (button->isTimerRunning());
    ASSERT_TRUE (drainMessageQueue (200));
    EXPECT_EQ (button->knob.getValue(), 0.0);
    EXPECT_FALSE (button->isTimerRunning());
    editor.reset();

    // On: the button is on and its strip runs to the last frame.
    parameter (TIME_ON).setValue (1.0f);
    ASSERT_TRUE (drainMessageQueue());
    openEditor();
    button = panel->bigButton.get();

    EXPECT_TRUE (button->getToggleState());
    EXPECT_TRUE (button->isTimerRunning());
    EXPECT_TRUE (runMessageLoopUntil ([button] { return button->knob.getValue() == 1.0; }));
    EXPECT_EQ (button->knob.getFrameIndex(), 4);

    EXPECT_EQ (parameter (TIME_ON).getValue(), 1.0f);
    EXPECT_TRUE (host.changes.isEmpty()) << "binding sends nothing back to the host";
    processor->removeListener (&host);
}

TEST_F (EditorTest, ClosingWithParameterUpdatesPendingLeavesNoControlToMove)
{
    openEditor();

    const std::pair<juce::String, float> changes[] { { TIME_ON, 0.0f }, { MIX, 0.25f }, { LOOP, 0.5f } };

    for (const auto& [id, value] : changes)
    {
        parameter (id).setValue (value);
        ASSERT_TRUE (parameter (id).isUpdatePending()) << id;
    }

    // The updates are delivered after the editor and its controls are gone.
    editor.reset();

    for (auto* p : processor->state.parameters)
    {
        SCOPED_TRACE (p->paramID.toStdString());
        EXPECT_EQ (p->slider, nullptr);
        EXPECT_EQ (p->button, nullptr);
        EXPECT_EQ (p->comboBox, nullptr);
        EXPECT_EQ (p->listeners, juce::Array<fulcra::TavoAudioParameter::Listener*> { &processor->state });
    }

    ASSERT_TRUE (drainMessageQueue());

    for (const auto& [id, value] : changes)
        EXPECT_FALSE (parameter (id).isUpdatePending()) << id;

    // The next editor shows the values that arrived while none was open.
    openEditor();
    EXPECT_FALSE (panel->bigButton->getToggleState());
    EXPECT_NEAR (panel->bigKnob->getValue(), 0.25, 1.0e-6);
    EXPECT_EQ (litBarButton(), 2);
}

TEST_F (EditorTest, ReopensAtTheSizeOfTheLastResize)
{
    ASSERT_TRUE (productFolder().createDirectory());
    openEditor();

    editor->applyBoundsToComponent (*editor, { 0, 0, 939, 652 });
    editor->resizeEnd();
    editor.reset();

    writeSizeFile ("<GUISize width=\"626\" height=\"435\"/>");
    openEditor();

    EXPECT_EQ (editor->getWidth(), 939);
    EXPECT_EQ (editor->getHeight(), 652);
    EXPECT_EQ (editor->scale, 0.75);
}
