/*
 * Tests the text, value handling and change notification of the library's parameter class and of
 * its mix and on/off kinds. Each parameter is built from an identifier, a name, a default, a
 * maximum and an interval over a range that starts at zero. setValue takes a normalised value and
 * runs the callbacks at once, in the order they were added. Listeners and bound controls hear of
 * the change later, on the message thread, and changes that arrive before that thread runs
 * coalesce into one update. Changes made on host threads pass through a ControlUpdateHandOff,
 * which refreshes controls at most once per display frame and does nothing once stopped.
 */
#include <gtest/gtest.h>
#include <fulcra_lib/fulcra_lib.h>

#include "TestHelpers.h"

#include <atomic>
#include <limits>
#include <set>
#include <thread>

using fulcra::TavoAudioParameter;

namespace
{
    // Five labels, one for each whole value of the 0..4 loop range; the choice text picks a label
    // by the rounded ranged value, so 0.75 normalised gives 3 and reads 4 Bars.
    const juce::StringArray loopLabels { "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars" };

    // Appends its own name to the shared log each time it is told of a change, so tests can check
    // which listeners ran and in what order; the log must outlive the listener.
    struct RecordingListener : TavoAudioParameter::Listener
    {
        explicit RecordingListener (std::vector<juce::String>& logToUse, juce::String nameToUse)
            : log (logToUse), name (std::move (nameToUse)) {}

        void parameterChanged (TavoAudioParameter&) override { log.push_back (name); }
        void popupMenuResult (TavoAudioParameter&, int) override {}

        std::vector<juce::String>& log;
        juce::String name;
    };

    /** What a host thread that is not the message thread reads as the text. */
    juce::String textOnAnotherThread (const TavoAudioParameter& parameter)
    {
        juce::String text;
        // Joining before returning keeps the by-reference captures of text and parameter valid for
        // the whole call; the value passed is not what the text describes, since getText reports
        // the stored value.
        std::thread host ([&] { text = parameter.getText (0.0f, 10); });
        host.join();
        return text;
    }
}

//==============================================================================
struct TextCase
{
    const char* description;
    // A fresh parameter per case, so no case sees a value set by another.
    std::function<std::unique_ptr<TavoAudioParameter>()> make;
    float normalisedValue;
    const char* expectedText;
};

// Lets gtest print a failing case by its description instead of its raw bytes.
void PrintTo (const TextCase& c, std::ostream* os) { *os << c.description; }

class ParameterText : public ::testing::TestWithParam<TextCase> {};

TEST_P (ParameterText, DescribesTheCurrentValue)
{
    const auto& c = GetParam();
    auto parameter = c.make();
    // Out-of-range finite values such as 1.5 or -0.5 go in as given; the cases expect them to read
    // as the nearest end of the range.
    parameter->setValue (c.normalisedValue);

    // getText ignores its value argument and describes the stored value, so 0.0 here still yields
    // the text for c.normalisedValue; the length 2 does not shorten a longer text such as 30/70.
    EXPECT_EQ (parameter->getText (0.0f, 2), c.expectedText);
    EXPECT_EQ (parameter->getCurrentValueAsText(), c.expectedText);
}

// Mix reads as dry/wet percentages: wet is the value times 100 rounded half to even and dry is 100
// minus it, so 0.7 gives 70 wet and reads 30/70, and 0.125 gives 12.5, which rounds to 12 and
// reads 88/12.
static std::unique_ptr<TavoAudioParameter> makeMix() { return std::make_unique<fulcra::MixParameter> ("mix", "Dry/Wet", 1.0f, 1.0f, 0.001f); }
// Any value above zero reads On, even 0.0001.
static std::unique_ptr<TavoAudioParameter> makeOnOff() { return std::make_unique<fulcra::OnOffParameter> ("timeOn", "Tardigo", 1.0f, 1.0f, 0.0f); }
// Default 3 of maximum 4 normalises to 0.75; without choices the text is the ranged value to two
// decimals, so 0.78125 gives 3.125, which rounds half away from zero to 3.13.
static std::unique_ptr<TavoAudioParameter> makePlainLoop() { return std::make_unique<TavoAudioParameter> ("loop", "Loop Time", 3.0f, 4.0f, 1.0f); }
static std::unique_ptr<TavoAudioParameter> makeLoopWithChoices()
{
    auto p = makePlainLoop();
    // Choice text indexes the labels by the ranged value rounded half to even: 0.625 gives 2.5,
    // which rounds to 2 and reads 2 Bars, while 0.875 gives 3.5, which rounds to 4 and reads 8
    // Bars.
    p->choices = loopLabels;
    p->hasChoices = true;
    return p;
}

// Descriptions hold spaces and slashes, which gtest does not accept in test names, so the name
// generator uses the case index instead.
INSTANTIATE_TEST_SUITE_P (Texts, ParameterText, ::testing::Values (
    TextCase { "mix 0.7", makeMix, 0.7f, "30/70" },
    TextCase { "mix 1", makeMix, 1.0f, "0/100" },
    TextCase { "mix 0", makeMix, 0.0f, "100/0" },
    TextCase { "mix 0.125 rounds 12.5 to even", makeMix, 0.125f, "88/12" },
    TextCase { "mix 0.135 rounds 13.5 to even", makeMix, 0.135f, "86/14" },
    TextCase { "mix above the range reads as its effect, fully wet", makeMix, 1.5f, "0/100" },
    TextCase { "mix far above the range", makeMix, 1.0e30f, "0/100" },
    TextCase { "mix below the range reads as fully dry", makeMix, -0.5f, "100/0" },
    TextCase { "on/off 0", makeOnOff, 0.0f, "Off" },
    TextCase { "on/off tiny", makeOnOff, 0.0001f, "On" },
    TextCase { "on/off 1", makeOnOff, 1.0f, "On" },
    TextCase { "plain range 0..4 at 0.5", makePlainLoop, 0.5f, "2.00" },
    TextCase { "plain range 0..4 at 0", makePlainLoop, 0.0f, "0.00" },
    TextCase { "plain 0.0003125 rounds half away", makePlainLoop, 0.0003125f, "0.00" },
    TextCase { "plain range 0..4 at 0.78125", makePlainLoop, 0.78125f, "3.13" },
    TextCase { "choices at 0.75", makeLoopWithChoices, 0.75f, "4 Bars" },
    TextCase { "choices at 0", makeLoopWithChoices, 0.0f, "1/2" },
    TextCase { "choices at 1", makeLoopWithChoices, 1.0f, "8 Bars" },
    TextCase { "choices 2.5 rounds down to even", makeLoopWithChoices, 0.625f, "2 Bars" },
    TextCase { "choices 1.5 rounds up to even", makeLoopWithChoices, 0.375f, "2 Bars" },
    TextCase { "choices 3.5 rounds up to even", makeLoopWithChoices, 0.875f, "8 Bars" }),
    [] (const auto& testInfo) { return "case" + std::to_string (testInfo.index); });

TEST (ParameterTextEdges, ChoiceBeyondTheLabelsIsEmpty)
{
    auto parameter = makePlainLoop();
    parameter->choices = { "a", "b" };
    parameter->hasChoices = true;
    // With two labels, 1.0 normalised gives ranged value 4, past the last label index of 1, and
    // the text is empty rather than a clamped label.
    parameter->setValue (1.0f);
    EXPECT_EQ (parameter->getText (1.0f, 10), "");
}

TEST (ParameterTextEdges, BoundSliderInADisabledParentReadsDisabled)
{
    auto parameter = makePlainLoop();
    juce::Component parent;
    juce::Slider slider;
    parent.addAndMakeVisible (slider);
    // Assigning the slider pointer without bind is enough for a read on the message thread; it is
    // cleared at the end so the parameter keeps no pointer to the slider once it is gone.
    parameter->slider = &slider;
    parent.setEnabled (false);

    // Disablement is judged through the parent chain, not only by the slider's own flag: the
    // slider itself stays enabled here.
    EXPECT_EQ (parameter->getText (0.5f, 10), "Disabled");
    parent.setEnabled (true);
    EXPECT_EQ (parameter->getText (0.5f, 10), "3.00");
    parameter->slider = nullptr;
}

TEST (ParameterTextEdges, DisabledHoldsOnEveryThreadAtOnce)
{
    auto parameter = makePlainLoop();
    juce::Component parent;
    juce::Slider slider;
    parent.addAndMakeVisible (slider);
    // bind, unlike assigning the pointer, also makes reads on other threads see the slider's
    // enablement.
    parameter->bind (&slider);

    parent.setEnabled (false);
    EXPECT_EQ (parameter->getText (0.5f, 10), "Disabled");
    EXPECT_EQ (textOnAnotherThread (*parameter), "Disabled");

    parent.setEnabled (true);
    EXPECT_EQ (parameter->getText (0.5f, 10), "3.00");
    EXPECT_EQ (textOnAnotherThread (*parameter), "3.00");

    // Once unbound, the slider's state no longer counts anywhere.
    parent.setEnabled (false);
    parameter->unbindControls();
    // After unbindControls the parent is still disabled, yet another thread reads the value text
    // again, 3.00 from the default 3.
    EXPECT_EQ (textOnAnotherThread (*parameter), "3.00");
}

/** Off the message thread, the text follows the enablement of the bound slider
    however it changes: the slider itself, any parent above it, a move into
    another parent, the loss of a parent. */
TEST (ParameterTextEdges, DisabledElsewhereFollowsEveryParentAboveTheSlider)
{
    auto parameter = makePlainLoop();
    juce::Component grandparent, elsewhere;
    auto parent = std::make_unique<juce::Component>();
    juce::Slider slider;
    grandparent.addAndMakeVisible (*parent);
    parent->addAndMakeVisible (slider);
    parameter->bind (&slider);

    // Each check reads on a fresh thread, so every case tests what the other-thread view has
    // picked up from the component changes made just before it.
    const auto readsDisabled = [&] { return textOnAnotherThread (*parameter) == "Disabled"; };

    grandparent.setEnabled (false);
    EXPECT_TRUE (readsDisabled()) << "grandparent disabled";
    grandparent.setEnabled (true);
    EXPECT_FALSE (readsDisabled()) << "grandparent enabled again";

    slider.setEnabled (false);
    EXPECT_TRUE (readsDisabled()) << "slider disabled";
    slider.setEnabled (true);

    elsewhere.setEnabled (false);
    // addAndMakeVisible moves the slider out of its old parent, so from here only elsewhere and
    // the slider itself count.
    elsewhere.addAndMakeVisible (slider);
    EXPECT_TRUE (readsDisabled()) << "moved into a disabled parent";
    grandparent.setEnabled (false);
    elsewhere.setEnabled (true);
    EXPECT_FALSE (readsDisabled()) << "the old parents no longer count";

    grandparent.setEnabled (true);
    parent->addAndMakeVisible (slider);
    grandparent.setEnabled (false);
    EXPECT_TRUE (readsDisabled()) << "moved back under the disabled grandparent";
    // Deleting the middle parent detaches the slider from the disabled grandparent, so nothing
    // above it is disabled any more.
    parent.reset();
    EXPECT_FALSE (readsDisabled()) << "its parent deleted";

    parameter->unbindControls();
}

TEST (ParameterTextEdges, ABoundComboBoxIsReadOnlyOnTheMessageThread)
{
    auto parameter = makeLoopWithChoices();
    juce::ComboBox box;
    box.addItemList ({ "a", "b", "c", "d", "e" }, 1);
    parameter->comboIdOffset = true;
    parameter->bind (&box, true);

    // On the message thread the text is the bound box's item for the parameter's index, d for
    // index 3, while another thread still reads the parameter's own label, 4 Bars.
    EXPECT_EQ (parameter->getText (0.0f, 10), "d");
    EXPECT_EQ (textOnAnotherThread (*parameter), "4 Bars");
    parameter->unbindControls();
}

TEST (ParameterBasics, NameLabelAndRange)
{
    auto mix = makeMix();
    // The length limit does not shorten the name: 4 still returns all seven characters.
    EXPECT_EQ (mix->getName (4), "Dry/Wet");
    EXPECT_EQ (mix->getLabel(), "");
    EXPECT_FLOAT_EQ (mix->getDefaultValue(), 1.0f);

    auto loop = makePlainLoop();
    // getDefaultValue is normalised: default 3 over the 0..4 range gives 0.75.
    EXPECT_FLOAT_EQ (loop->getDefaultValue(), 0.75f);
    EXPECT_FLOAT_EQ (loop->getValue(), 0.75f);
    EXPECT_FLOAT_EQ (loop->getRangedValue(), 3.0f);
    EXPECT_EQ (loop->range.start, 0.0f);
    EXPECT_EQ (loop->range.end, 4.0f);
    EXPECT_EQ (loop->range.interval, 1.0f);
    EXPECT_EQ (loop->range.skew, 1.0f);

    // A default above the maximum is clamped into the range.
    TavoAudioParameter tooHigh ("x", "X", 9.0f, 4.0f, 1.0f);
    EXPECT_FLOAT_EQ (tooHigh.getDefaultValue(), 1.0f);
}

TEST (ParameterBasics, ValueForTextReadsTheLeadingNumberUnnormalised)
{
    auto loop = makePlainLoop();
    // The result is the leading number as written, neither normalised nor clamped: 2.5 is not
    // divided by 4, -1.25 stays below the range, and text with no leading number gives 0.
    EXPECT_FLOAT_EQ (loop->getValueForText ("2.5 bars"), 2.5f);
    EXPECT_FLOAT_EQ (loop->getValueForText ("30/70"), 30.0f);
    EXPECT_FLOAT_EQ (loop->getValueForText ("bars"), 0.0f);
    EXPECT_FLOAT_EQ (loop->getValueForText ("-1.25"), -1.25f);
}

//==============================================================================
TEST (ParameterSetValue, RunsCallbacksInOrderWithFreshRangedValues)
{
    auto loop = makePlainLoop();
    std::vector<std::pair<int, float>> calls;
    loop->callbacks.add ([&] (float v) { calls.push_back ({ 1, v }); });
    loop->callbacks.add ([&] (float v) { calls.push_back ({ 2, v }); });

    loop->setValue (0.25f);

    ASSERT_EQ (calls.size(), 2u);
    // Both callbacks get the ranged value 1.0, from 0.25 times 4, and run inside setValue in the
    // order they were added.
    EXPECT_EQ (calls[0], std::make_pair (1, 1.0f));
    EXPECT_EQ (calls[1], std::make_pair (2, 1.0f));
    // The control update is left pending for the message thread, with updatingControls still set
    // until it runs.
    EXPECT_TRUE (loop->updatingControls);
    EXPECT_TRUE (loop->isUpdatePending());
}

struct IgnoredValueCase
{
    const char* description;
    float value;
};

void PrintTo (const IgnoredValueCase& c, std::ostream* os) { *os << c.description; }

class ParameterIgnoredValue : public ::testing::TestWithParam<IgnoredValueCase> {};

/** The stored value again, NaN and the infinities change nothing: no callback, no
    update, the guard and the value as they were. */
TEST_P (ParameterIgnoredValue, ChangesNothing)
{
    auto loop = makePlainLoop();
    int calls = 0;
    loop->callbacks.add ([&] (float) { ++calls; });

    loop->setValue (GetParam().value);

    EXPECT_EQ (calls, 0);
    // 0.75 is the normalised default, so the stored value case repeats it exactly.
    EXPECT_FLOAT_EQ (loop->getValue(), 0.75f);
    EXPECT_FALSE (loop->updatingControls);
    EXPECT_FALSE (loop->isUpdatePending());
}

INSTANTIATE_TEST_SUITE_P (Values, ParameterIgnoredValue, ::testing::Values (
    IgnoredValueCase { "the stored value", 0.75f },
    IgnoredValueCase { "NaN", std::numeric_limits<float>::quiet_NaN() },
    IgnoredValueCase { "infinity", std::numeric_limits<float>::infinity() },
    IgnoredValueCase { "minus infinity", -std::numeric_limits<float>::infinity() }),
    [] (const auto& testInfo) { return "case" + std::to_string (testInfo.index); });

TEST (ParameterSetValue, NoControlUpdateWhileNotifyControlsIsOff)
{
    auto loop = makePlainLoop();
    // With notifyControls off, no control update is queued for the message thread.
    loop->notifyControls = false;
    loop->setValue (0.0f);
    EXPECT_FALSE (loop->isUpdatePending());
}

TEST (ParameterSetValue, ListenersHearTheChangeOnTheMessageThreadLastAddedFirst)
{
    auto loop = makePlainLoop();
    std::vector<juce::String> log;
    RecordingListener a (log, "A"), b (log, "B");
    loop->listeners.add (&a);
    loop->listeners.add (&b);

    loop->setValue (0.0f);
    loop->setValue (0.5f);
    // Nothing is told inside setValue: listeners hear only once the message loop runs the queued
    // update.
    EXPECT_TRUE (log.empty());

    // drainMessageQueue then lets any second, uncoalesced update run, so an extra B, A pair would
    // show in the log.
    testing_helpers::runMessageLoopUntil ([&] { return log.size() >= 2; });
    ASSERT_TRUE (testing_helpers::drainMessageQueue());

    // Two changes before the message thread ran coalesce into one update.
    EXPECT_EQ (log, (std::vector<juce::String> { "B", "A" }));
    EXPECT_FALSE (loop->updatingControls);
}

TEST (ParameterSetValue, AListenerMayRemoveOthersWhileBeingTold)
{
    auto loop = makePlainLoop();
    std::vector<juce::String> log;
    RecordingListener a (log, "A"), b (log, "B");

    struct Remover : TavoAudioParameter::Listener
    {
        void parameterChanged (TavoAudioParameter& p) override { p.listeners.clear(); ++calls; }
        void popupMenuResult (TavoAudioParameter&, int) override {}
        int calls = 0;
    } remover;

    loop->listeners.add (&a);
    loop->listeners.add (&b);
    // Added last, the remover is told first, so A and B are already gone by the time the loop
    // would reach them.
    loop->listeners.add (&remover);

    loop->setValue (0.0f);
    // Calling handleAsyncUpdate directly runs the queued update now, without a message loop.
    loop->handleAsyncUpdate();

    EXPECT_EQ (remover.calls, 1);
    EXPECT_TRUE (log.empty());
}

//==============================================================================
/** A parameter with a bound slider and a listener, whose changes made on other
    threads go through a hand-off of its own, as a processor's do. */
class ParameterChangedElsewhere : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // attach routes the parameter's changes made off the message thread through this hand-off.
        handOff.attach (*loop);
        loop->listeners.add (&listener);
        loop->bind (&slider);
    }

    // Unbinding leaves the parameter with no pointer to the slider, which is declared after it and
    // so destroyed before it.
    void TearDown() override { loop->unbindControls(); }

    /** Runs on a host thread of its own until it returns. */
    static void onAHostThread (const std::function<void()>& work)
    {
        // Joining before returning means every change has been made before the test starts pumping
        // the message loop.
        std::thread host (work);
        host.join();
    }

    /** Records the value each control refresh brings, on the message thread. */
    struct RefreshLog : TavoAudioParameter::Listener
    {
        // Records the normalised value at refresh time, so a coalesced burst shows only the value
        // that was current when the refresh ran.
        void parameterChanged (TavoAudioParameter& p) override { values.push_back (p.getValue()); }
        void popupMenuResult (TavoAudioParameter&, int) override {}
        std::vector<float> values;
    };

    std::unique_ptr<TavoAudioParameter> loop = makePlainLoop();
    // After the parameter, so that it stops before the parameter goes.
    fulcra::ControlUpdateHandOff handOff;
    RefreshLog listener;
    juce::Slider slider;
};

TEST_F (ParameterChangedElsewhere, ReachesListenersControlsAndValueOnTheMessageThread)
{
    onAHostThread ([&] { loop->setValue (0.25f); });

    // The slider shows the ranged value, 0.25 times 4 giving 1, while the value object keeps the
    // normalised 0.25.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return slider.getValue() == 1.0 && listener.values.size() == 1; }));
    EXPECT_EQ ((double) loop->value.getValue(), 0.25);
    EXPECT_FALSE (loop->updatingControls);
}

TEST_F (ParameterChangedElsewhere, ABurstGivesOneRefreshWithTheLastValue)
{
    constexpr int burstLength = 1000;

    onAHostThread ([&]
    {
        for (int i = 0; i < burstLength; ++i)
            loop->setValue ((float) (i % 4) / 4.0f);

        loop->setValue (0.5f);
    });

    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! listener.values.empty(); }));
    // Waiting twice the hand-off's rest period gives any late second refresh time to arrive before
    // the single-value check.
    ASSERT_TRUE (testing_helpers::drainMessageQueue (2 * fulcra::ControlUpdateHandOff::restAfterHandOffMs));

    EXPECT_EQ (listener.values, std::vector<float> { 0.5f });
    // 2.0 is the ranged value of 0.5.
    EXPECT_EQ (slider.getValue(), 2.0);
    EXPECT_EQ ((double) loop->value.getValue(), 0.5);
}

TEST_F (ParameterChangedElsewhere, WithoutNotifyControlsOnlyTheValueFollows)
{
    loop->notifyControls = false;
    onAHostThread ([&] { loop->setValue (0.25f); });

    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return (double) loop->value.getValue() == 0.25; }));
    ASSERT_TRUE (testing_helpers::drainMessageQueue());
    EXPECT_TRUE (listener.values.empty());
    // 3.0 is the default ranged value, so the slider was never refreshed.
    EXPECT_EQ (slider.getValue(), 3.0);
}

/** Host automation on every block, here as fast as a thread can change the value:
    the controls move while it lasts, not only once it ends, and never more often
    than once every 16 ms (about a display frame), however many changes come. */
TEST_F (ParameterChangedElsewhere, AStreamOfChangesMovesTheControlsWhileItLastsAtMostOncePerFrame)
{
    constexpr double minimumMsBetweenRefreshes = 16.0;
    constexpr size_t refreshesToSee = 10;
    std::atomic<bool> automating { true };
    std::atomic<int> changes { 0 };

    const auto start = juce::Time::getMillisecondCounterHiRes();

    std::thread automation ([&]
    {
        for (int i = 0; automating; ++i, ++changes)
            loop->setValue ((float) (i % 5) / 4.0f);
    });

    const auto sawEnough = testing_helpers::runMessageLoopUntil ([&] { return listener.values.size() >= refreshesToSee; });
    // Elapsed time is taken right after the last wanted refresh, before the automation thread is
    // stopped.
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    const auto refreshes = listener.values.size();
    automating = false;
    automation.join();

    EXPECT_TRUE (sawEnough) << "refreshes while automating: " << refreshes << " for " << changes << " changes";
    // One refresh per 16 ms of elapsed time plus one at the start: seeing 10 refreshes needs at
    // least about 144 ms.
    EXPECT_LE ((double) refreshes, elapsedMs / minimumMsBetweenRefreshes + 1.0)
        << refreshes << " refreshes in " << elapsedMs << " ms";
    // More than one distinct value shows the controls moved during the stream, not just once at
    // its end.
    EXPECT_GT (std::set<float> (listener.values.begin(), listener.values.end()).size(), 1u)
        << "every refresh brought the same value";
}

TEST_F (ParameterChangedElsewhere, NothingFollowsOnceTheHandOffHasStopped)
{
    // Stopped before any change, the hand-off forwards nothing, though the parameter's own value
    // still changes, as the last check shows.
    handOff.stop();
    onAHostThread ([&] { loop->setValue (0.25f); });

    ASSERT_TRUE (testing_helpers::drainMessageQueue (2 * fulcra::ControlUpdateHandOff::restAfterHandOffMs));
    EXPECT_TRUE (listener.values.empty());
    EXPECT_EQ (slider.getValue(), 3.0);
    EXPECT_FLOAT_EQ (loop->getValue(), 0.25f);
}
