/*
 * Tests the panel's bar-length selector against the LOOP parameter and the host. SetUp writes
 * one-colour images for every bar button before the editor is opened, then registers a
 * HostObserver so each parameter notification the processor sends is recorded in host.changes.
 * Clicks must set LOOP and notify the host once. Host changes and loaded states must light the
 * matching button without echoing back. Raw slider values pick the nearest choice, with halves
 * going to even. Button bounds set by the panel survive a resize, and a LOOP with fewer choices
 * gets only as many buttons.
 */
#include "EditorTestSupport.h"
#include "TestProcessor.h"

using namespace editor_test_support;
using testing_helpers::drainMessageQueue;
using testing_helpers::runMessageLoopUntil;

namespace
{
    // The LOOP parameter's index as listeners receive it; the click test matches host.changes
    // entries against it.
    constexpr int loopParameterIndex = 2;
    constexpr int imageWidth = 160; // the width expected_layout's bar-button places are for
    // Height of the written button images; the fewer-choices test expects button bounds of exactly
    // imageWidth by imageHeight.
    constexpr int imageHeight = 61;

    class BarSelectorTest : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();

            // A failed base SetUp, for example a missing temporary folder, leaves no processor, so
            // nothing more can be set up.
            if (HasFatalFailure())
                return;

            // The images must be on disk before openEditor, so that the panel finds them when it
            // is built.
            for (int i = 0; i < barButtonCount; ++i)
                writeBarButtonImages (i, imageWidth, imageHeight);

            openEditor();
            // Added after the editor opens, so notifications sent while the editor binds its
            // controls are not recorded, and each test starts with host.changes empty.
            processor->addListener (&host);
        }

        void TearDown() override
        {
            // The processor is null when SetUp stopped early, and then there is no listener to
            // remove.
            if (processor != nullptr)
                processor->removeListener (&host);

            EditorFixture::TearDown();
        }

        fulcra::ImageToggleButton& button (int i) { return *panel->barSelector->buttons[i]; }

        HostObserver host;
    };
}

TEST_F (BarSelectorTest, AClickOnAButtonSetsLoopAndTellsTheHost)
{
    // LOOP's default is choice 3, as the already-on test confirms with a ranged value of 3.
    ASSERT_EQ (litBarButton(), 3);

    button (0).triggerClick();
    // The host is notified through the message loop, so the loop runs until the first change
    // arrives.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! host.changes.isEmpty(); }));

    EXPECT_EQ (litBarButton(), 0);
    EXPECT_EQ (parameter (LOOP).getRangedValue(), 0.0f);
    EXPECT_EQ (parameter (LOOP).getCurrentValueAsText(), "1/2");
    ASSERT_EQ (host.changes.size(), 1);
    EXPECT_EQ (host.changes[0].first, loopParameterIndex);
    EXPECT_EQ (host.changes[0].second, 0.0f);

    // The parameter's own update comes back to the selector and must not move anything.
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (litBarButton(), 0);
    EXPECT_EQ (panel->barSelector->valueSlider.getValue(), 0.0);
}

TEST_F (BarSelectorTest, AClickOnTheButtonThatIsAlreadyOnSendsNothing)
{
    button (3).triggerClick();
    ASSERT_TRUE (drainMessageQueue());

    EXPECT_EQ (litBarButton(), 3);
    EXPECT_TRUE (host.changes.isEmpty());
    EXPECT_EQ (parameter (LOOP).getRangedValue(), 3.0f);
}

TEST_F (BarSelectorTest, FollowsLoopWhenTheHostChangesIt)
{
    auto& loop = parameter (LOOP);

    for (int choice : { 1, 4, 0, 3 })
    {
        SCOPED_TRACE (choice);
        // convertTo0to1 turns the choice into the normalised value that setValue takes; the
        // selector then follows through the message loop.
        loop.setValue (loop.range.convertTo0to1 ((float) choice));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return litBarButton() == choice; }));
        EXPECT_EQ (panel->barSelector->valueSlider.getValue(), (double) choice);
    }

    // After following the host, a click still reaches the parameter.
    button (2).triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return loop.getRangedValue() == 2.0f; }));
    EXPECT_EQ (litBarButton(), 2);
}

TEST_F (BarSelectorTest, FollowsLoopFromALoadedState)
{
    auto other = std::make_unique<PloverAudioProcessor>();
    other->state.supportFolder = supportFolder;
    // A normalised 0.25 lands on choice 1, which is the ranged value 1 that the last check
    // expects.
    other->state.findParameter (LOOP)->setValue (0.25f);
    juce::MemoryBlock saved;
    other->getStateInformation (saved);

    // Restoring the state moves the parameter, and the selector must follow it through the message
    // loop rather than at once.
    processor->setStateInformation (saved.getData(), (int) saved.getSize());

    ASSERT_TRUE (runMessageLoopUntil ([this] { return litBarButton() == 1; }));
    EXPECT_EQ (parameter (LOOP).getRangedValue(), 1.0f);
}

TEST_F (BarSelectorTest, SelectsTheNearestChoiceWithHalvesToEvenAndIgnoresValuesWithoutAButton)
{
    auto& selector = *panel->barSelector;
    juce::Slider probe;
    // A separate slider with a wide range, so that values with no button, such as 7 or -1, can be
    // handed to the selector's listener directly.
    probe.setRange (-10.0, 10.0, 0.0);

    struct Case { double value; int lit; };
    // 2.5 and 1.5 both round to 2, 3.5 to 4, and 0.5 to 0. For 7.0 and -1.0 no button exists, so
    // the previous lit button stays: 2 after 2.5, and 4 after 3.5.
    const Case cases[] { { 2.5, 2 }, { 7.0, 2 }, { 3.5, 4 }, { -1.0, 4 }, { 0.5, 0 }, { 1.5, 2 } };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.value);
        probe.setValue (c.value, juce::dontSendNotification);
        selector.sliderValueChanged (&probe);
        EXPECT_EQ (litBarButton(), c.lit);
    }

    // Calling sliderValueChanged only changes what is shown; nothing reaches the parameter, so no
    // host notification may appear.
    EXPECT_TRUE (host.changes.isEmpty()) << "showing a value never talks to the host";
}

TEST_F (BarSelectorTest, KeepsTheButtonsWhereThePanelPutThemWhenResized)
{
    auto& selector = *panel->barSelector;
    juce::Array<juce::Rectangle<int>> before;

    for (auto* b : selector.buttons)
        before.add (b->getBounds());

    // Only the selector is resized; the buttons must keep the places the panel gave them rather
    // than be laid out again.
    selector.setSize (500, 40);

    for (int i = 0; i < selector.buttons.size(); ++i)
        EXPECT_EQ (selector.buttons[i]->getBounds(), before[i]) << i;
}

//==============================================================================
namespace
{
    /** A product-like processor whose "loop" has only three choices. */
    class ThreeChoiceProcessor : public testing_helpers::TestProcessor
    {
    public:
        ThreeChoiceProcessor()
        {
            state.productFolderName = product_files::productFolderName;
            auto* loop = new fulcra::TavoAudioParameter (LOOP, "Loop Time", 1.0f, 2.0f, 1.0f);
            loop->choices = { "A", "B", "C" };
            loop->hasChoices = true;
            state.addAudioParameter (loop);
        }
    };
}

TEST_F (BarSelectorTest, DressesOnlyTheButtonsThatExistWhenLoopHasFewerChoices)
{
    ThreeChoiceProcessor small;
    small.state.supportFolder = supportFolder;

    auto smallPanel = std::make_unique<MainUI> (small.state);
    const auto& buttons = smallPanel->barSelector->buttons;

    // One button per choice of the three-choice LOOP.
    ASSERT_EQ (buttons.size(), 3);

    for (int i = 0; i < buttons.size(); ++i)
        EXPECT_EQ (buttons[i]->getBounds(), juce::Rectangle<int> (expected_layout::barButtonXWith160WideImages[(size_t) i], 0, imageWidth, imageHeight)) << i;

    EXPECT_TRUE (buttons[1]->getToggleState());

    // A second pass, as after a skin change, with fewer buttons still touches none that is missing.
    smallPanel->barSelector->buttons.removeLast();
    // A second image pass over a shortened button list must dress only the two buttons left.
    smallPanel->addButtonImages (skinFolder());
    EXPECT_EQ (buttons.size(), 2);

    smallPanel.reset();
    // Destroying the panel must unbind the parameter's slider pointer, so that nothing left behind
    // points to a destroyed control.
    EXPECT_EQ (small.state.findParameter (LOOP)->slider, nullptr);
}
