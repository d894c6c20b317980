/*
 * Tests GifButton, a toggle whose knob child a 66 ms timer animates in numSteps steps, toward 1
 * when on and toward 0 when off. The fixture calls timerCallback itself, so each step is checked
 * without waiting, and it feeds presses to the button as the knob's mouse listener. The pointer
 * tests instead send touch, pen and mouse events through a desktop window's peer.
 */
#include <gtest/gtest.h>

#include "GifButton.h"
#include "TestHelpers.h"

using testing_helpers::makeMouseEvent;

namespace
{
    class GifButtonTest : public ::testing::Test
    {
    protected:
        // A 321 by 321 button puts the press point (160, 160) inside the knob, which fills the
        // button.
        void SetUp() override { button.setBounds (0, 0, 321, 321); }

        void pressKnob()
        {
            const juce::Point<float> centre (160.0f, 160.0f);
            // The press reaches the button as the knob's event, at the knob's centre.
            button.mouseDown (makeMouseEvent (button.knob, centre, juce::ModifierKeys::leftButtonModifier, centre));
        }

        /** One 66 ms step, run directly so the sequence does not depend on timing. */
        double tick()
        {
            button.timerCallback();
            return button.knob.getValue();
        }

        GifButton button;
    };
}

TEST_F (GifButtonTest, SwitchingOnAndOffStepsThroughHalfway)
{
    EXPECT_FALSE (button.isTimerRunning());

    pressKnob();
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.getTimerInterval(), 66);
    // With numSteps 2 the knob goes 0 → 0.5 → 1.0, then holds at 1.0 while the timer keeps running
    // as long as the button is on.
    EXPECT_EQ (tick(), 0.5);
    EXPECT_EQ (tick(), 1.0);
    EXPECT_EQ (tick(), 1.0);
    EXPECT_TRUE (button.isTimerRunning());

    pressKnob();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (tick(), 0.5);
    // Switching off runs the same two steps down, and the timer stops once the knob reaches 0.
    EXPECT_EQ (tick(), 0.0);
    EXPECT_FALSE (button.isTimerRunning());
}

TEST_F (GifButtonTest, ReversingHalfwayStartsANewTransitionFromTheValueReached)
{
    pressKnob();
    EXPECT_EQ (tick(), 0.5);

    pressKnob();
    // From 0.5 the new transition again takes two steps, so each step covers half of the remaining
    // 0.5.
    EXPECT_EQ (tick(), 0.25);
    EXPECT_EQ (tick(), 0.0);
    EXPECT_FALSE (button.isTimerRunning());
}

TEST_F (GifButtonTest, ThePressTogglesOnceAcrossDragAndRelease)
{
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    button.setVisible (true);

    const juce::Point<float> start (160.0f, 160.0f);
    const juce::Point<float> moved (163.0f, 161.0f);
    // As the knob's mouse listener, the button receives the knob's events.
    juce::MouseListener& listener = button;
    listener.mouseDown (makeMouseEvent (button.knob, start, juce::ModifierKeys::leftButtonModifier, start));
    // The drag moves 3 and 1 pixels, and the release carries no button modifiers.
    listener.mouseDrag (makeMouseEvent (button.knob, moved, juce::ModifierKeys::leftButtonModifier, start));
    listener.mouseUp (makeMouseEvent (button.knob, moved, juce::ModifierKeys(), start));

    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (button.knob.getValue(), 0.0); // the knob itself never takes the press
}

//==============================================================================
namespace
{
    using SourceType = juce::MouseInputSource::InputSourceType;

    struct PointerCase
    {
        const char* name;
        SourceType type;
    };

    // Lets gtest print the parameter by its name.
    std::ostream& operator<< (std::ostream& os, const PointerCase& c) { return os << c.name; }

    bool desktopHasSourceOfType (SourceType type)
    {
        for (const auto& source : juce::Desktop::getInstance().getMouseSources())
            if (source.getType() == type)
                return true;

        return false;
    }

    /** The button alone in a window, with events fed in where the platform delivers
        them: the toolkit routes them to the knob and its mouse listeners as it would
        a real device's. Touch and pen sources judge "over" by the bounds alone, so
        a drag that ends inside the button counts as a press still held over it. */
    class GifButtonPointerTest : public ::testing::TestWithParam<PointerCase>
    {
    protected:
        void SetUp() override
        {
            // A skip here comes before addToDesktop, which is why TearDown checks isOnDesktop
            // first.
            if (! testing_helpers::hasDisplay())
                GTEST_SKIP() << "needs a display";

            button.onClick = [this] { ++clicks; };
            button.setBounds (0, 0, 321, 321);
            button.addToDesktop (0);
            button.setVisible (true);
            // send feeds its events into this peer.
            ASSERT_NE (button.getPeer(), nullptr);
        }

        void TearDown() override
        {
            if (button.isOnDesktop())
                button.removeFromDesktop();
        }

        void send (juce::Point<float> position, juce::ModifierKeys mods)
        {
            // Enters through the peer with default pressure and orientation, so the event follows
            // the toolkit's routing for the chosen source type.
            button.getPeer()->handleMouseEvent (GetParam().type, position, mods,
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation,
                                                juce::Time::currentTimeMillis());
        }

        GifButton button;
        int clicks = 0;
    };
}

TEST_P (GifButtonPointerTest, PressDragReleaseTogglesExactlyOnce)
{
    const auto down = juce::ModifierKeys::leftButtonModifier;
    send ({ 160.0f, 160.0f }, down);

    // JUCE makes no touch sources on some platforms (Linux among them); events
    // of that type are dropped there before they reach any component.
    if (! desktopHasSourceOfType (GetParam().type))
        GTEST_SKIP() << "this platform creates no " << GetParam().name << " source";

    // Drags 20 and 12 pixels in two moves, then releases inside the button.
    send ({ 170.0f, 166.0f }, down);
    send ({ 180.0f, 172.0f }, down);
    send ({ 180.0f, 172.0f }, juce::ModifierKeys());

    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (button.knob.getValue(), 0.0); // the drag never turns the knob
}

// The name generator suffixes each test with its source's name.
INSTANTIATE_TEST_SUITE_P (Sources, GifButtonPointerTest, ::testing::Values (
    PointerCase { "touch", SourceType::touch },
    PointerCase { "pen", SourceType::pen },
    PointerCase { "mouse", SourceType::mouse }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (GifButtonTest, PressesOutsideTheKnobAndUnchangedStatesDoNothing)
{
    const juce::Point<float> corner (1.0f, 1.0f);
    // A press at (1, 1), the button's own corner, leaves it off.
    button.mouseDown (makeMouseEvent (button, corner, juce::ModifierKeys::leftButtonModifier, corner));
    EXPECT_FALSE (button.getToggleState());

    // Setting the state it already has starts no animation.
    button.setToggleState (false, juce::sendNotification);
    EXPECT_FALSE (button.isTimerRunning());
}

TEST_F (GifButtonTest, ARepeatedSwitchOnOnlyRestartsTheTimer)
{
    pressKnob();
    tick();
    tick();

    // Clicking while already on keeps the timer running and leaves the knob at 1.0.
    button.buttonClicked (&button);
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (tick(), 1.0);
}

TEST_F (GifButtonTest, WithoutStepsATransitionJumps)
{
    // With zero steps, one tick moves the knob straight to its target, and switching off still
    // stops the timer.
    button.numSteps = 0;

    pressKnob();
    EXPECT_EQ (tick(), 1.0);

    pressKnob();
    EXPECT_EQ (tick(), 0.0);
    EXPECT_FALSE (button.isTimerRunning());
}

TEST_F (GifButtonTest, TheKnobFillsTheButtonAndIgnoresPresses)
{
    EXPECT_EQ (button.knob.getBounds(), button.getLocalBounds());
    EXPECT_TRUE (button.knob.ignoreMouseDown);
    EXPECT_TRUE (button.knob.isOpaque());
    EXPECT_EQ (button.numSteps, 2);
}

TEST_F (GifButtonTest, TheTimerRunsTheAnimationOnTheMessageThread)
{
    pressKnob();

    // Lets the real timer run on the message loop until the knob reaches 1.0; the helper reports
    // whether it got there.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([this] { return button.knob.getValue() == 1.0; }));
}
