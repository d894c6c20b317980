#include <gtest/gtest.h>
#include <fulcra_lib/fulcra_lib.h>

#include "TestHelpers.h"
#include "TestProcessor.h"

using testing_helpers::makeMouseEvent;

namespace
{
    /** Counts what the host would see of a processor's parameters. */
    struct HostObserver : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float newValue) override
        {
            ++valueChanges;
            lastValue = newValue;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

        int valueChanges = 0;
        int gestureBegins = 0;
        int gestureEnds = 0;
        float lastValue = -1.0f;
    };

    /** Detaches a parameter from its controls before they are destroyed, as the
        editor's panel does; declare it after the controls. */
    struct ScopedUnbind
    {
        explicit ScopedUnbind (fulcra::TavoAudioParameter& p) : parameter (p) {}
        ~ScopedUnbind() { parameter.unbindControls(); }
        fulcra::TavoAudioParameter& parameter;
    };

    struct CountingListener : public fulcra::TavoAudioParameter::Listener
    {
        void parameterChanged (fulcra::TavoAudioParameter&) override { ++changes; }
        void popupMenuResult (fulcra::TavoAudioParameter&, int) override {}
        int changes = 0;
    };

    /** A registered parameter of range 0..4 in steps of 1, observed as a host would. */
    class ControlBindingTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            parameter = new fulcra::TavoAudioParameter ("loop", "Loop Time", 3.0f, 4.0f, 1.0f);
            processor.state.addAudioParameter (parameter);
            processor.addListener (&host);
            parameter->listeners.add (&listener);
            drainMessages();
            listener.changes = 0;
        }

        void TearDown() override
        {
            processor.removeListener (&host);
            parameter->listeners.removeAllInstancesOf (&listener);
        }

        static void drainMessages() { ASSERT_TRUE (testing_helpers::drainMessageQueue()); }

        testing_helpers::TestProcessor processor;
        fulcra::TavoAudioParameter* parameter = nullptr;
        HostObserver host;
        CountingListener listener;
    };

    /** The value bubble opens a window of its own, so these need a display. */
    class ValueBubbleTest : public ControlBindingTest
    {
    protected:
        void SetUp() override
        {
            ControlBindingTest::SetUp();

            if (! testing_helpers::hasDisplay())
                GTEST_SKIP() << "the value bubble needs a display";
        }

        /** Binds the parameter to the slider and moves the mouse over its centre. */
        void bindAndHover (juce::Slider& slider)
        {
            slider.setBounds (0, 0, 100, 100);
            parameter->bind (&slider);
            parameter->mouseEnter (makeMouseEvent (slider, { 50.0f, 50.0f }));
        }
    };
}

TEST_F (ControlBindingTest, BindingASliderCopiesRangeAndValueWithoutNotifying)
{
    int callbackCalls = 0;
    processor.state.bindToFunction ("loop", [&] (float) { ++callbackCalls; });
    callbackCalls = 0;

    juce::Slider slider;
    ScopedUnbind unbind (*parameter);
    processor.state.bind ("loop", &slider);

    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 4.0);
    EXPECT_EQ (slider.getInterval(), 1.0);
    EXPECT_EQ (slider.getSkewFactor(), 1.0);
    EXPECT_EQ (slider.getValue(), 3.0);
    EXPECT_EQ (slider.getName(), "Loop Time");

    drainMessages();
    EXPECT_EQ (callbackCalls, 0);
    EXPECT_EQ (listener.changes, 0);
    EXPECT_EQ (host.valueChanges, 0);
}

TEST_F (ControlBindingTest, SliderMoveInsideAPendingHostChangeIsPutBack)
{
    juce::Slider slider;
    ScopedUnbind unbind (*parameter);
    parameter->bind (&slider);

    parameter->setValue (0.25f); // from the host: ranged 1
    slider.setValue (4.0, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (parameter->getValue(), 0.25f);
    EXPECT_EQ (host.valueChanges, 0);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return slider.getValue() == 1.0; }));
    EXPECT_FALSE (parameter->updatingControls);

    // Once the controls caught up, the next move is taken.
    slider.setValue (2.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.5f);
    EXPECT_EQ (host.valueChanges, 1);
}

TEST_F (ControlBindingTest, DraggingASliderSendsOneGestureAroundAllItsChanges)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    ScopedUnbind unbind (*parameter);
    slider.setBounds (0, 0, 200, 20);
    parameter->bind (&slider);

    const juce::Point<float> start (10.0f, 10.0f);
    slider.mouseDown (makeMouseEvent (slider, start, juce::ModifierKeys::leftButtonModifier, start));

    for (auto x : { 60.0f, 110.0f, 160.0f, 195.0f })
        slider.mouseDrag (makeMouseEvent (slider, { x, 10.0f }, juce::ModifierKeys::leftButtonModifier, start));

    slider.mouseUp (makeMouseEvent (slider, { 195.0f, 10.0f }, juce::ModifierKeys(), start));

    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.gestureEnds, 1);
    EXPECT_GE (host.valueChanges, 2);
    EXPECT_FLOAT_EQ (parameter->getValue(), parameter->range.convertTo0to1 ((float) slider.getValue()));
    EXPECT_EQ (slider.getValue(), 4.0);
}

TEST_F (ControlBindingTest, EverySliderMoveRefreshesTheControlsEvenWithoutNotifyControls)
{
    juce::Slider slider;
    ScopedUnbind unbind (*parameter);
    parameter->bind (&slider);
    parameter->notifyControls = false;

    slider.setValue (1.0, juce::sendNotificationSync);

    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return listener.changes == 1; }));
}

TEST_F (ControlBindingTest, ButtonBindingTakesTheValueWithoutClickingAndNeverEchoes)
{
    auto* onOff = new fulcra::OnOffParameter ("timeOn", "Tardigo", 1.0f, 1.0f, 1.0f);
    processor.state.addAudioParameter (onOff);
    juce::ToggleButton button;
    ScopedUnbind unbind (*onOff);

    processor.state.bind ("timeOn", &button);
    drainMessages();

    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (host.gestureBegins, 0);
    EXPECT_EQ (host.valueChanges, 0);

    // A click from the user: one gesture, one value sent to the host.
    button.setToggleState (false, juce::sendNotification);
    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.gestureEnds, 1);
    EXPECT_EQ (host.valueChanges, 1);
    EXPECT_EQ (onOff->getValue(), 0.0f);

    // A change from the host moves the button but sends nothing back.
    onOff->setValue (1.0f);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return button.getToggleState(); }));
    drainMessages();
    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.valueChanges, 1);
    EXPECT_FALSE (onOff->updatingControls);

    // After the update the next user click is taken again.
    button.setToggleState (false, juce::sendNotification);
    EXPECT_EQ (host.valueChanges, 2);
}

TEST_F (ControlBindingTest, ComboSelectionIdFollowsTheIdOffset)
{
    struct Case { bool offset; int expectedId; };

    for (auto c : { Case { false, 0 }, Case { true, 1 } })
    {
        parameter->setValue (0.0f);
        drainMessages();
        parameter->comboIdOffset = c.offset;

        juce::ComboBox box;
        box.addItemList ({ "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars" }, 1);
        parameter->bind (&box, true);

        EXPECT_EQ (box.getSelectedId(), c.expectedId) << "offset " << c.offset;
        parameter->unbindControls();
        drainMessages();
    }

    parameter->comboIdOffset = false;
}

TEST_F (ControlBindingTest, ComboSelectionSetsTheParameterInsideAGesture)
{
    juce::ComboBox box;
    ScopedUnbind unbind (*parameter);
    box.addItemList ({ "a", "b", "c", "d", "e" }, 1);
    parameter->comboIdOffset = true;
    parameter->bind (&box, true);
    drainMessages();
    const auto gesturesBefore = host.gestureBegins;

    box.setSelectedId (2, juce::sendNotificationSync);

    EXPECT_EQ (host.gestureBegins, gesturesBefore + 1);
    EXPECT_EQ (host.gestureEnds, host.gestureBegins);
    EXPECT_FLOAT_EQ (parameter->getRangedValue(), 1.0f);
    EXPECT_EQ (parameter->getDisplayText(), "Loop Time: b");
    parameter->comboIdOffset = false;
}

TEST_F (ControlBindingTest, DisplayTextNamesTheParameterAndItsValue)
{
    auto* mix = new fulcra::MixParameter ("mix", "Dry/Wet", 0.7f, 1.0f, 0.001f);
    processor.state.addAudioParameter (mix);

    EXPECT_EQ (mix->getDisplayText(), "Dry/Wet: 30/70");
    EXPECT_EQ (parameter->getDisplayText(), "Loop Time: 3.00");
}

TEST_F (ControlBindingTest, UnbindingDetachesEveryControl)
{
    juce::Slider slider;
    juce::ToggleButton button;
    ScopedUnbind unbind (*parameter);
    parameter->bind (&slider);
    parameter->bind (&button);

    parameter->unbindControls();
    EXPECT_EQ (parameter->slider, nullptr);
    EXPECT_EQ (parameter->button, nullptr);

    slider.setValue (0.0, juce::sendNotificationSync);
    button.setToggleState (false, juce::sendNotification);
    EXPECT_EQ (host.valueChanges, 0);

    parameter->setValue (0.5f);
    drainMessages();
    EXPECT_EQ (slider.getValue(), 0.0);
}

//==============================================================================
TEST (PopupDisplayComponent, SizesItselfToItsText)
{
    fulcra::FulcraDefaultLookAndFeel lookAndFeel;
    juce::Slider slider;
    slider.setLookAndFeel (&lookAndFeel);

    fulcra::PopupDisplayComponent bubble (slider);
    bubble.setText ("Dry/Wet: 30/70");

    int w = 0, h = 0;
    bubble.getContentSize (w, h);

    const juce::Font font (15.0f, juce::Font::bold);
    EXPECT_EQ (w, (int) std::ceil (font.getStringWidthFloat ("Dry/Wet: 30/70")) + 12);
    EXPECT_EQ (h, 22);
    slider.setLookAndFeel (nullptr);
}

TEST_F (ValueBubbleTest, HoveringABoundSliderShowsOneBubbleUntilTheMouseLeaves)
{
    juce::Slider slider;
    ScopedUnbind unbind (*parameter);
    bindAndHover (slider);

    auto* first = parameter->popupDisplay.get();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isOnDesktop());
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getText(), "Loop Time: 3.00");

    juce::Component::SafePointer<juce::Component> firstBubble (first);
    parameter->mouseEnter (makeMouseEvent (slider, { 50.0f, 50.0f }));
    EXPECT_EQ (firstBubble.getComponent(), nullptr);
    ASSERT_NE (parameter->popupDisplay, nullptr);

    parameter->mouseExit (makeMouseEvent (slider, { 150.0f, 50.0f }));
    EXPECT_EQ (parameter->popupDisplay, nullptr);
}

TEST_F (ValueBubbleTest, UnbindingRemovesAShownBubbleBeforeItsSliderGoes)
{
    auto slider = std::make_unique<juce::Slider>();
    ScopedUnbind unbind (*parameter);
    bindAndHover (*slider);
    ASSERT_NE (parameter->popupDisplay, nullptr);

    parameter->unbindControls();
    slider.reset();

    EXPECT_EQ (parameter->popupDisplay, nullptr);
    drainMessages();
}

TEST_F (ValueBubbleTest, MovingASliderUpdatesTheBubbleText)
{
    juce::Slider slider;
    ScopedUnbind unbind (*parameter);
    bindAndHover (slider);

    slider.setValue (1.0, juce::sendNotificationSync);

    ASSERT_NE (parameter->popupDisplay, nullptr);
    EXPECT_EQ (parameter->popupDisplay->getText(), "Loop Time: 1.00");
    parameter->mouseExit (makeMouseEvent (slider, { 150.0f, 50.0f }));
}
