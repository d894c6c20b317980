/*
 * Tests how the editor picks its first size and scale, and the limits and bindings it sets up.
 * FirstSizeFixture seeds the stored "uiRatio" property with a value no editor computes, opens the
 * editor under a hang watchdog, and then checks the editor's size, its scale, the panel's
 * transform and the stored ratio together. FirstSizeTest feeds it remembered sizes and size-file
 * texts, including damaged and hostile files. StoredSizeTest sends one table of stored sizes
 * through three routes: the processor's memory, the size file and a restored project. The
 * remaining tests cover the corner handle, look and feel, parameter binding, closing with updates
 * pending, and reopening after a resize.
 */
#include "EditorTestSupport.h"

#include <optional>

using namespace editor_test_support;
using testing_helpers::drainMessageQueue;
using testing_helpers::HangWatchdog;
using testing_helpers::runMessageLoopUntil;

namespace
{
    // A plain fixture for the tests that take no parameters.
    class EditorTest : public EditorFixture {};

    // The ratio is computed in float and only then widened, so EXPECT_EQ compares exactly against
    // the editor's single-precision result; for example, 626 against a 1252 design width gives
    // exactly 0.5.
    double singlePrecisionScale (int width) { return (double) ((float) width / (float) designWidth); }

    // A value no editor computes, to see whether the first size touched the property map.
    constexpr double untouchedRatio = 0.123;

    // One first-open case: an optional size file, the processor's remembered size, and the size
    // and scale the editor must show.
    struct FirstSizeCase
    {
        const char* name;
        std::optional<juce::String> sizeFile; // the root element; none: no file at all
        // The processor's remembered size; 0 means nothing is remembered, so the size file or the
        // design size decides.
        int uiWidth, uiHeight;
        int expectedWidth, expectedHeight;
        std::optional<double> expectedScale; // none: no transform, scale and "uiRatio" left alone
        bool longerThanTheBound = false;     // false: the file must fit the size file's length bound
    };

    // Lets gtest print a failing parameter by its case name.
    std::ostream& operator<< (std::ostream& os, const FirstSizeCase& c) { return os << c.name; }

    /** A case the editor must not trust: it opens at the design size and leaves the scale alone. */
    FirstSizeCase opensAtTheDesignSize (const char* name, std::optional<juce::String> sizeFile, int uiWidth = 0, int uiHeight = 0)
    {
        // The design size with no expected scale, which tells openAndExpect to check that the
        // transform stays the identity and the ratio stays untouched.
        return { name, std::move (sizeFile), uiWidth, uiHeight, designWidth, designHeight, std::nullopt };
    }

    /** A file the length bound refuses before anything else looks at it. */
    FirstSizeCase refusedForItsLength (const char* name, juce::String sizeFile)
    {
        auto c = opensAtTheDesignSize (name, std::move (sizeFile));
        // Skips the test's length assertion, which would otherwise fail before the editor is even
        // opened.
        c.longerThanTheBound = true;
        return c;
    }

    /** A well-formed 626 x 435 size file with elements nested depth levels deep inside its root. */
    juce::String nestedHalfSizeFile (int depth)
    {
        // For example, depth 2 gives <a><a></a></a> inside an otherwise valid 626 x 435 root.
        return "<GUISize width=\"626\" height=\"435\">" + juce::String::repeatedString ("<a>", depth)
             + juce::String::repeatedString ("</a>", depth) + "</GUISize>";
    }

    /** A root element for a 626 x 435 size file of exactly fileBytes bytes, padded with a comment. */
    juce::String halfSizeFileOfLength (int fileBytes)
    {
        // writeSizeFile puts the declaration and an empty line before the element, a line end after it.
        const juce::String wrapper ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n\r\n");
        // The characters are all ASCII, so the lengths are byte counts.
        const juce::String element ("<GUISize width=\"626\" height=\"435\"/>"), open ("<!--"), close ("-->");
        // What is left for the comment body: fileBytes minus the wrapper, the element and the
        // four-character and three-character comment markers. Once written, the file then has
        // exactly fileBytes bytes.
        const auto padding = fileBytes - wrapper.length() - element.length() - open.length() - close.length();
        return element + open + juce::String::repeatedString ("x", padding) + close;
    }

    /** Opens the editor, which must not hang, and checks its first size and scale. */
    class FirstSizeFixture : public EditorFixture
    {
    protected:
        void openAndExpect (int expectedWidth, int expectedHeight, std::optional<double> expectedScale)
        {
            // Seeds the ratio so the checks can tell whether opening the editor wrote it.
            processor->state.properties.set (fulcra::UI_SCALE_RATIO, untouchedRatio);

            {
                // The watchdog covers only the opening, where the size file is read and where
                // hostile files could hang.
                const HangWatchdog watchdog ("Opening the editor");
                openEditor();
            }

            EXPECT_EQ (editor->getWidth(), expectedWidth);
            EXPECT_EQ (editor->getHeight(), expectedHeight);
            EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, designWidth, designHeight)) << "the panel keeps its design size";

            // Read back as a double, so it compares directly with the expected scale and with
            // untouchedRatio.
            const auto storedRatio = (double) processor->state.properties[fulcra::UI_SCALE_RATIO];

            if (expectedScale.has_value())
            {
                // The editor's scale, the stored ratio and the panel's transform must all agree
                // with the one expected scale.
                EXPECT_EQ (editor->scale, *expectedScale);
                EXPECT_EQ (storedRatio, *expectedScale);
                EXPECT_EQ (panel->getTransform(), juce::AffineTransform::scale ((float) *expectedScale));
            }
            else
            {
                // Untrusted input: no transform, the base's initial scale of 0.5, and a ratio that
                // opening did not write.
                EXPECT_TRUE (panel->getTransform().isIdentity());
                EXPECT_EQ (editor->scale, 0.5) << "the base's initial scale stays";
                EXPECT_EQ (storedRatio, untouchedRatio);
            }
        }
    };

    class FirstSizeTest : public FirstSizeFixture,
                          public ::testing::WithParamInterface<FirstSizeCase> {};

    //==============================================================================
    enum class SizeSource { memory, sizeFile, project };

    /** One stored width and height, whichever source holds them. */
    struct StoredSizeCase
    {
        const char* name;
        const char* width;  // the text in the size file or the project; the memory holds it as the project restores it
        const char* height;
        int expectedWidth, expectedHeight;
        std::optional<double> expectedScale; // none: the design size, as with no stored size at all
    };

    // Each parameter pairs one stored size with the source it is stored through.
    class StoredSizeTest : public FirstSizeFixture,
                           public ::testing::WithParamInterface<std::tuple<StoredSizeCase, SizeSource>>
    {
    protected:
        // Routes one width and height text through the chosen source before the editor opens.
        void storeSize (SizeSource source, const juce::String& width, const juce::String& height)
        {
            switch (source)
            {
                case SizeSource::memory:
                    // Parsed as a project restore would parse it, so a text like " 700px" becomes
                    // 700, as the LeadingDigits case expects.
                    processor->uiWidth = fulcra::StateText::readInteger (width);
                    processor->uiHeight = fulcra::StateText::readInteger (height);
                    break;

                case SizeSource::sizeFile:
                    // The raw texts go into the file unparsed, so the editor's own reading of the
                    // file is what the test exercises.
                    writeSizeFile ("<GUISize width=\"" + width + "\" height=\"" + height + "\"/>");
                    break;

                case SizeSource::project:
                    restoreProjectWithSize (width, height);
                    break;
            }
        }

    private:
        void restoreProjectWithSize (const juce::String& width, const juce::String& height)
        {
            // A minimal project holding only the two size attributes, written in the host block
            // format so that setStateInformation reads it as a host's saved state.
            juce::XmlElement project ("PluginState");
            project.setAttribute ("UIWidth", width);
            project.setAttribute ("UIHeight", height);

            juce::MemoryBlock block;
            fulcra::HostStateBlock::write (project, block);
            processor->setStateInformation (block.getData(), (int) block.getSize());
        }
    };

    std::string sourceName (SizeSource source)
    {
        switch (source)
        {
            case SizeSource::memory:   return "Memory";
            case SizeSource::sizeFile: return "SizeFile";
            case SizeSource::project:  return "Project";
        }

        // Reached only for a value outside the three enumerators.
        return {};
    }

    std::ostream& operator<< (std::ostream& os, const StoredSizeCase& c) { return os << c.name; }
    // Lets gtest print the source part of a combined parameter.
    std::ostream& operator<< (std::ostream& os, SizeSource source) { return os << sourceName (source); }
}

TEST_P (FirstSizeTest, OpensAtTheRememberedOrStoredSize)
{
    const auto& c = GetParam();

    // Cases without a file leave the product folder empty, so only the remembered size can decide.
    if (c.sizeFile.has_value())
    {
        writeSizeFile (*c.sizeFile);

        // Otherwise the length bound, not the check the case is about, would refuse it.
        if (! c.longerThanTheBound)
        {
            ASSERT_LE (sizeFile().getSize(), fulcra::TavoAudioProcessorEditor::maxSizeFileBytes);
        }
    }

    // Set after the file is written, so that a nonzero memory can be seen to beat the file.
    processor->uiWidth = c.uiWidth;
    processor->uiHeight = c.uiHeight;

    openAndExpect (c.expectedWidth, c.expectedHeight, c.expectedScale);
}

TEST_P (StoredSizeTest, OpensInsideTheEditorsLimits)
{
    // The stored-size case and its source from the combined parameter.
    const auto& [c, source] = GetParam();
    storeSize (source, c.width, c.height);
    openAndExpect (c.expectedWidth, c.expectedHeight, c.expectedScale);
}

// The same stored sizes from the processor's memory, the size file and a restored project.
INSTANTIATE_TEST_SUITE_P (AnySource, StoredSizeTest, ::testing::Combine (::testing::Values (
    StoredSizeCase { "Inside", "800", "556", 800, 556, singlePrecisionScale (800) },
    StoredSizeCase { "InsideOffTheRatio", "939", "870", 939, 870, 0.75 },
    StoredSizeCase { "TheMaximum", "1252", "870", designWidth, designHeight, 1.0 },
    StoredSizeCase { "TheMinimum", "417", "290", 417, 290, singlePrecisionScale (417) },
    StoredSizeCase { "LeadingDigits", " 700px", "487.9", 700, 487, singlePrecisionScale (700) },
    StoredSizeCase { "LargerThanTheMaximum", "2000", "1390", designWidth, designHeight, 1.0 },
    StoredSizeCase { "Huge", "16384", "16384", designWidth, designHeight, 1.0 },
    StoredSizeCase { "TooLargeForAnInt", "4294967922", "435", designWidth, designHeight, 1.0 },
    StoredSizeCase { "TooWide", "100000", "435", designWidth, designHeight, 1.0 },
    StoredSizeCase { "TooTall", "626", "2000000000", designWidth, designHeight, 1.0 },
    StoredSizeCase { "OneByOne", "1", "1", 417, 290, singlePrecisionScale (417) },
    StoredSizeCase { "TooWideAndTooFlat", "2000", "300", designWidth, designHeight, 1.0 },
    StoredSizeCase { "TooFlat", "626", "100", 626, 435, 0.5 },
    StoredSizeCase { "TooNarrow", "300", "435", 626, 435, 0.5 },
    StoredSizeCase { "Zero", "0", "0", designWidth, designHeight, std::nullopt },
    StoredSizeCase { "NegativeWidth", "-626", "435", designWidth, designHeight, std::nullopt },
    StoredSizeCase { "NoDigits", "wide", "435", designWidth, designHeight, std::nullopt }),
    ::testing::Values (SizeSource::memory, SizeSource::sizeFile, SizeSource::project)),
    [] (const auto& testInfo) { return std::get<0> (testInfo.param).name + sourceName (std::get<1> (testInfo.param)); });

// Remembered memory wins over the file, even when oversized, and is then clamped to the design
// size at 1.0. A missing height keeps the aspect: 939 wide gives 652 tall at 0.75. The root name
// is not checked, but attribute names match case, so Width and HEIGHT go unread. A scale attribute
// alone also gives the design size at 1.0.
INSTANTIATE_TEST_SUITE_P (Restored, FirstSizeTest, ::testing::Values (
    opensAtTheDesignSize ("NoFileNoMemory", std::nullopt),
    FirstSizeCase { "HalfSizeFile", "<GUISize width=\"626\" height=\"435\"/>", 0, 0, 626, 435, 0.5 },
    FirstSizeCase { "WidthOnly", "<GUISize width=\"939\"/>", 0, 0, 939, designHeight, 0.75 },
    FirstSizeCase { "ScaleOnly", "<GUISize scale=\"0.5\"/>", 0, 0, designWidth, designHeight, 1.0 },
    FirstSizeCase { "MemoryBeatsFile", "<GUISize width=\"1000\" height=\"695\"/>", 800, 556, 800, 556, singlePrecisionScale (800) },
    FirstSizeCase { "MemoryWithoutFile", std::nullopt, 800, 556, 800, 556, singlePrecisionScale (800) },
    FirstSizeCase { "MemoryWithoutHeightKeepsTheAspect", std::nullopt, 939, 0, 939, 652, 0.75 },
    FirstSizeCase { "OversizedMemoryStillBeatsTheFile", "<GUISize width=\"626\" height=\"435\"/>", 100000, 69500, designWidth, designHeight, 1.0 },
    FirstSizeCase { "AnyRootName", "<Other width=\"626\" height=\"435\"/>", 0, 0, 626, 435, 0.5 },
    FirstSizeCase { "LeadingDigitsCount", "<GUISize width=\" 700px\" height=\"487.9\"/>", 0, 0, 700, 487, singlePrecisionScale (700) },
    FirstSizeCase { "NamesMatchCase", "<GUISize Width=\"626\" HEIGHT=\"435\"/>", 0, 0, designWidth, designHeight, 1.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A size file without a usable number must not give a zero or negative scale: the editor opens at the design size.
INSTANTIATE_TEST_SUITE_P (DamagedFile, FirstSizeTest, ::testing::Values (
    opensAtTheDesignSize ("ZeroWidth", "<GUISize width=\"0\" height=\"435\"/>"),
    opensAtTheDesignSize ("NegativeWidth", "<GUISize width=\"-626\" height=\"435\"/>"),
    opensAtTheDesignSize ("TextWidth", "<GUISize width=\"wide\" height=\"435\"/>"),
    opensAtTheDesignSize ("EmptyWidth", "<GUISize width=\"\" height=\"435\"/>"),
    opensAtTheDesignSize ("ZeroHeight", "<GUISize width=\"626\" height=\"0\"/>"),
    opensAtTheDesignSize ("NegativeHeight", "<GUISize width=\"626\" height=\"-1\"/>"),
    opensAtTheDesignSize ("TextHeight", "<GUISize width=\"626\" height=\"tall\"/>"),
    opensAtTheDesignSize ("UnterminatedQuote", "<GUISize width=\"626\" height=\"435"),
    opensAtTheDesignSize ("UnmatchedTags", "<GUISize width=\"626\" height=\"435\"><Inner></GUISize>"),
    opensAtTheDesignSize ("NotXml", "626 x 435")),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Files that crash, hang or exhaust the toolkit's parser are never handed to it.
INSTANTIATE_TEST_SUITE_P (HostileFile, FirstSizeTest, ::testing::Values (
    // Well-formed and under the length bound: only the nesting check refuses it.
    opensAtTheDesignSize ("DeepNesting", nestedHalfSizeFile (500)),
    opensAtTheDesignSize ("InstructionInsideTheElement", "<GUISize width=\"626\" height=\"435\"><?pi?>text</GUISize>"),
    opensAtTheDesignSize ("EntityDeclarations", "<!DOCTYPE s [<!ENTITY a \"626\">]><GUISize width=\"&a;\" height=\"435\"/>"),
    refusedForItsLength ("HugeFile", "<GUISize width=\"626\" height=\"435\"/>" + juce::String::repeatedString (" ", 16 * 1024 * 1024)),
    FirstSizeCase { "AsLongAsTheBound", halfSizeFileOfLength (fulcra::TavoAudioProcessorEditor::maxSizeFileBytes), 0, 0, 626, 435, 0.5 },
    refusedForItsLength ("LongerThanTheBound", halfSizeFileOfLength (fulcra::TavoAudioProcessorEditor::maxSizeFileBytes + 1))),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (EditorTest, SetsTheSizeLimitsAndTheCornerHandle)
{
    // Only the default fixture state is needed: no size file and no remembered size.
    openEditor();

    // The base size, aspect ratio and limits must match the figures of the expected layout.
    EXPECT_EQ (editor->baseWidth, designWidth);
    EXPECT_EQ (editor->baseHeight, designHeight);
    EXPECT_EQ (editor->getFixedAspectRatio(), expected_layout::fixedAspectRatio);
    EXPECT_EQ (editor->getMaximumWidth(), expected_layout::maximumWidth);
    EXPECT_EQ (editor->getMaximumHeight(), expected_layout::maximumHeight);
    EXPECT_EQ (editor->getMinimumWidth(), expected_layout::minimumWidth);
    EXPECT_EQ (editor->getMinimumHeight(), expected_layout::minimumHeight);
    // The flags that select a double-click reset to half size and a size file that keeps no scale.
    EXPECT_TRUE (editor->resetToHalfSize);
    EXPECT_FALSE (editor->sizeFileStoresScale);

    ASSERT_NE (editor->resizer, nullptr);
    EXPECT_EQ (editor->resizer->getParentComponent(), editor.get());
    EXPECT_TRUE (editor->resizer->isVisible());
    // A 20 by 20 handle in the bottom-right corner of the editor at its design size.
    EXPECT_EQ (editor->resizer->getBounds(), juce::Rectangle<int> (designWidth - 20, designHeight - 20, 20, 20));
    EXPECT_EQ (editor->content.get(), panel);
    EXPECT_EQ (panel->getParentComponent(), editor.get());
    EXPECT_TRUE (panel->isVisible());
}

TEST_F (EditorTest, TheCornerHandleResizesWithinTheDesignLimitsAndADoubleClickResetsToHalfSize)
{
    openEditor();
    juce::Component& handle = *editor->resizer;

    struct Case { const char* name; int dx, dy; int expectedWidth, expectedHeight; };

    // Drags far past either limit must clamp the editor to the maximum and to the minimum size.
    for (auto c : { Case { "far beyond the maximum", 2000, 2000, expected_layout::maximumWidth, expected_layout::maximumHeight },
                    Case { "far below the minimum", -5000, -5000, expected_layout::minimumWidth, expected_layout::minimumHeight } })
    {
        SCOPED_TRACE (c.name);
        const juce::Point<float> start (10.0f, 10.0f);
        const auto end = start + juce::Point<float> ((float) c.dx, (float) c.dy);

        // The mouse-down position goes into every event, so the drag distance is end minus start,
        // that is, dx and dy.
        handle.mouseDown (testing_helpers::makeMouseEvent (handle, start, juce::ModifierKeys::leftButtonModifier, start));
        handle.mouseDrag (testing_helpers::makeMouseEvent (handle, end, juce::ModifierKeys::leftButtonModifier, start));
        handle.mouseUp (testing_helpers::makeMouseEvent (handle, end, juce::ModifierKeys(), start));

        EXPECT_EQ (editor->getWidth(), c.expectedWidth);
        EXPECT_EQ (editor->getHeight(), c.expectedHeight);
    }

    const juce::Point<float> corner (5.0f, 5.0f);
    // A double-click, with a click count of 2, resets the editor to half size and must also update
    // the size the processor remembers.
    editor->mouseDoubleClick (testing_helpers::makeMouseEvent (handle, corner, juce::ModifierKeys::leftButtonModifier, corner, 2));

    EXPECT_EQ (editor->getWidth(), expected_layout::halfWidth);
    EXPECT_EQ (editor->getHeight(), expected_layout::halfHeight);
    EXPECT_EQ (editor->scale, 0.5);
    EXPECT_EQ (processor->uiWidth, expected_layout::halfWidth);
    EXPECT_EQ (processor->uiHeight, expected_layout::halfHeight);
}

TEST_F (EditorTest, UsesTheStatesLookAndFeelForEveryWidget)
{
    openEditor();
    // Each widget checked below must use this same object, not a default look and feel.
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
    // Added before opening, so any notification sent while the editor binds its controls would
    // show up in host.changes.
    processor->addListener (&host);

    // Off: nothing switches, nothing animates.
    parameter (TIME_ON).setValue (0.0f);
    openEditor();
    auto* button = panel->bigButton.get();

    EXPECT_FALSE (button->getToggleState());
    EXPECT_FALSE (button->isTimerRunning());
    // Runs the message loop so that any animation or value change queued by opening has a chance
    // to show up.
    ASSERT_TRUE (drainMessageQueue (200));
    EXPECT_EQ (button->knob.getValue(), 0.0);
    EXPECT_FALSE (button->isTimerRunning());
    editor.reset();

    // On: the button is on and its strip runs to the last frame.
    parameter (TIME_ON).setValue (1.0f);
    // Delivers the TIME_ON update before the second editor is built.
    ASSERT_TRUE (drainMessageQueue());
    openEditor();
    button = panel->bigButton.get();

    EXPECT_TRUE (button->getToggleState());
    EXPECT_TRUE (button->isTimerRunning());
    // The strip animates up to value 1.0, which must show the last frame, index 4.
    EXPECT_TRUE (runMessageLoopUntil ([button] { return button->knob.getValue() == 1.0; }));
    EXPECT_EQ (button->knob.getFrameIndex(), 4);

    EXPECT_EQ (parameter (TIME_ON).getValue(), 1.0f);
    EXPECT_TRUE (host.changes.isEmpty()) << "binding sends nothing back to the host";
    processor->removeListener (&host);
}

TEST_F (EditorTest, ClosingWithParameterUpdatesPendingLeavesNoControlToMove)
{
    openEditor();

    // Three updates that stay queued while the editor is closed.
    const std::pair<juce::String, float> changes[] { { TIME_ON, 0.0f }, { MIX, 0.25f }, { LOOP, 0.5f } };

    for (const auto& [id, value] : changes)
    {
        parameter (id).setValue (value);
        // Each must still be pending when the editor goes, or the test would not cover delivery
        // after close.
        ASSERT_TRUE (parameter (id).isUpdatePending()) << id;
    }

    // The updates are delivered after the editor and its controls are gone.
    editor.reset();

    // Closing must clear every widget pointer and leave the state as each parameter's only
    // listener.
    for (auto* p : processor->state.parameters)
    {
        SCOPED_TRACE (p->paramID.toStdString());
        EXPECT_EQ (p->slider, nullptr);
        EXPECT_EQ (p->button, nullptr);
        EXPECT_EQ (p->comboBox, nullptr);
        EXPECT_EQ (p->listeners, juce::Array<fulcra::TavoAudioParameter::Listener*> { &processor->state });
    }

    // Delivering the queued updates must now touch no control.
    ASSERT_TRUE (drainMessageQueue());

    for (const auto& [id, value] : changes)
        EXPECT_FALSE (parameter (id).isUpdatePending()) << id;

    // The next editor shows the values that arrived while none was open.
    openEditor();
    // MIX at 0.25 shows on the big knob. LOOP at a normalised 0.5 lands on choice 2 of the five
    // bar buttons.
    EXPECT_FALSE (panel->bigButton->getToggleState());
    EXPECT_NEAR (panel->bigKnob->getValue(), 0.25, 1.0e-6);
    EXPECT_EQ (litBarButton(), 2);
}

TEST_F (EditorTest, ReopensAtTheSizeOfTheLastResize)
{
    // The product folder must exist so that the end of a resize has somewhere to save the size
    // file.
    ASSERT_TRUE (productFolder().createDirectory());
    openEditor();

    // Sizes the editor as a drag would, then ends the resize so the new size is recorded.
    editor->applyBoundsToComponent (*editor, { 0, 0, 939, 652 });
    editor->resizeEnd();
    editor.reset();

    // The file now says half size, but the remembered 939 x 652 from the resize wins, as in the
    // MemoryBeatsFile case.
    writeSizeFile ("<GUISize width=\"626\" height=\"435\"/>");
    openEditor();

    EXPECT_EQ (editor->getWidth(), 939);
    EXPECT_EQ (editor->getHeight(), 652);
    EXPECT_EQ (editor->scale, 0.75);
}
