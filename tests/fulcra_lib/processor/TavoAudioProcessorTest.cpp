/*
 * Tests the processor base and its shared state through TestProcessor: the fixed answers it gives
 * the host, the state it starts with, the tempo watcher, the default look and feel, and the
 * parameter registry. Parameters are created with new and handed to state.addAudioParameter, which
 * registers them with the processor in order and makes the state a listener of each. The registry
 * then finds parameters by identifier, binds callbacks and controls by identifier, and records
 * MIDI learn requests that come from a parameter's popup menu.
 */
#include <gtest/gtest.h>
#include <fulcra_lib/fulcra_lib.h>

#include "TestProcessor.h"

using testing_helpers::TestProcessor;

namespace
{
    // Uses the identifier as the display name as well, with interval 0.
    fulcra::TavoAudioParameter* makeParameter (const char* id, float defaultValue = 0.0f, float maximum = 1.0f)
    {
        return new fulcra::TavoAudioParameter (id, id, defaultValue, maximum, 0.0f);
    }
}

TEST (ProcessorBase, AnswersTheHostsFixedQueries)
{
    TestProcessor processor;

    EXPECT_EQ (processor.getName(), "Quillon Tardigo");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (5), "Init");
    EXPECT_EQ (processor.getInputChannelName (0), "1");
    EXPECT_EQ (processor.getOutputChannelName (1), "2");
    EXPECT_TRUE (processor.isInputChannelStereoPair (3));
    EXPECT_TRUE (processor.isOutputChannelStereoPair (0));
    EXPECT_FALSE (processor.silenceInProducesSilenceOut());
    // Loading an old preset value returns the given value unchanged.
    EXPECT_FLOAT_EQ (processor.LoadingOldParameterValueFromPreset ("mix", 0.3f), 0.3f);

    processor.setCurrentProgram (0);
    processor.changeProgramName (0, "Other");
    // Only one program exists and renaming it has no effect; its name stays Init.
    EXPECT_EQ (processor.getProgramName (0), "Init");
}

TEST (ProcessorBase, StartsWithTheStateItsProductRelies)
{
    TestProcessor processor;
    auto& state = processor.state;

    // The UI scale ratio, starting at 1.0, is the only property a new state holds.
    EXPECT_EQ (state.properties.size(), 1);
    EXPECT_TRUE (state.properties.contains (fulcra::UI_SCALE_RATIO));
    EXPECT_EQ ((double) state.properties[fulcra::UI_SCALE_RATIO], 1.0);
    EXPECT_EQ (fulcra::UI_SCALE_RATIO, "uiRatio");

    EXPECT_EQ (state.presetName, "Init");
    EXPECT_EQ (state.bankName, "Arps");
    EXPECT_EQ (state.sequencerSteps.Steps, 16);
    EXPECT_EQ (state.sequencerSteps.Speed, 0.0);
    EXPECT_EQ (state.sequencerSteps.ArpMode, 0);
    EXPECT_EQ (state.sequencerSteps.Name, "---");
    EXPECT_FALSE (state.sequencerSteps.Human);
    EXPECT_EQ (state.sequencerSteps.steps.size(), 0);

    EXPECT_EQ (processor.uiWidth, 0);
    EXPECT_EQ (processor.uiHeight, 0);
    // The state points back at its processor, and the processor is its only listener.
    EXPECT_EQ (state.processor, &processor);
    EXPECT_TRUE (state.listeners.contains (&processor));
    EXPECT_EQ (state.listeners.size(), 1);
    ASSERT_NE (state.lookAndFeel, nullptr);

    const auto expectedSupport = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                                     .getChildFile ("Application Support").getChildFile ("FulcraVST");
    EXPECT_EQ (state.supportFolder, expectedSupport);
    EXPECT_EQ (fulcra::getDefaultSupportFolder(), expectedSupport) << "the library's header names it, as the skin tool does";
    EXPECT_TRUE (state.productFolderName.isEmpty());
}

TEST (ProcessorBase, TempoWatcherKeepsItsStartValuesAndTellsNobodyUnlessChanged)
{
    TestProcessor processor;
    auto& watcher = processor.state.bpmAndTimeSignature;

    struct Counter : fulcra::BPMAndTimeSignature::Listener
    {
        void bpmAndTimeSignatureChanged (double b, int s, int f) override { ++calls; bpm = b; second = s; first = f; }
        int calls = 0, second = 0, first = 0;
        double bpm = 0;
    } counter;

    EXPECT_EQ (watcher.bpm, 120.0);
    EXPECT_EQ (watcher.reciprocalBpm, 1.0 / 120.0);
    EXPECT_EQ (watcher.firstField, 4);
    EXPECT_EQ (watcher.secondField, 4);
    // The watcher polls on a 250 ms timer that is already running after construction.
    EXPECT_TRUE (watcher.isTimerRunning());
    EXPECT_EQ (watcher.getTimerInterval(), 250);

    watcher.listeners.add (&counter);
    // Calling timerCallback directly while changed is unset tells no listener.
    watcher.timerCallback();
    EXPECT_EQ (counter.calls, 0);

    watcher.bpm = 90.0;
    watcher.firstField = 3;
    watcher.secondField = 8;
    // The tick checks the changed flag, passes the fields as bpm, then second, then first, and
    // clears the flag.
    watcher.changed = true;
    watcher.timerCallback();
    EXPECT_EQ (counter.calls, 1);
    EXPECT_EQ (counter.bpm, 90.0);
    EXPECT_EQ (counter.second, 8);
    EXPECT_EQ (counter.first, 3);
    EXPECT_FALSE (watcher.changed);

    // Removes the local counter so the watcher keeps no pointer to it after the test.
    watcher.listeners.clear();
}

TEST (ProcessorBase, LookAndFeelCarriesTheAccentColourTable)
{
    fulcra::FulcraDefaultLookAndFeel lf;
    using L = fulcra::FulcraDefaultLookAndFeel;

    struct Entry { int id; juce::uint32 argb; };
    const Entry expected[] {
        { L::colour1Id, 0xffff0000 }, { L::colour2Id, 0xffff0000 },
        { juce::Slider::rotarySliderFillColourId, 0x7fff0000 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffff0000 },
        { juce::Label::textColourId, 0xccff0000 },
        { juce::AlertWindow::backgroundColourId, 0xff333333 },
        { juce::AlertWindow::outlineColourId, 0xff000000 },
        { juce::TooltipWindow::backgroundColourId, 0xff333333 },
        { juce::TooltipWindow::textColourId, 0xffffffff },
        { juce::TextButton::textColourOnId, 0xffff0000 },
        { juce::TextButton::buttonOnColourId, 0xffff0000 },
        { juce::ScrollBar::thumbColourId, 0xffff0000 },
        { juce::ScrollBar::backgroundColourId, 0x66ff0000 },
    };

    EXPECT_EQ ((int) L::colour1Id, 54637);
    EXPECT_EQ ((int) L::colour2Id, 54638);

    // Each colour id in the table must resolve to exactly the listed ARGB value.
    for (const auto& e : expected)
        EXPECT_EQ (lf.findColour (e.id).getARGB(), e.argb) << "colour id " << e.id;
}

//==============================================================================
TEST (ParameterRegistry, RegistersInOrderAndFindsByExactIdentifier)
{
    TestProcessor processor;
    auto& state = processor.state;
    auto* a = makeParameter ("alpha");
    auto* b = makeParameter ("beta");
    auto* c = makeParameter ("Alpha");

    state.addAudioParameter (a);
    state.addAudioParameter (b);
    state.addAudioParameter (c);

    ASSERT_EQ (processor.getParameters().size(), 3);
    // Indices follow registration order from 0.
    EXPECT_EQ (a->getParameterIndex(), 0);
    EXPECT_EQ (b->getParameterIndex(), 1);
    EXPECT_EQ (c->getParameterIndex(), 2);
    EXPECT_EQ (state.parameters, (juce::Array<fulcra::TavoAudioParameter*> { a, b, c }));
    EXPECT_TRUE (a->listeners.contains (&state));

    // Lookup is case sensitive, so alpha and Alpha are separate parameters, and an unknown or
    // empty identifier gives nullptr.
    EXPECT_EQ (state.findParameter ("alpha"), a);
    EXPECT_EQ (state.findParameter ("Alpha"), c);
    EXPECT_EQ (state.findParameter ("gamma"), nullptr);
    EXPECT_EQ (state.findParameter (""), nullptr);

    // Names are not unique by construction: the first registered wins.
    auto* duplicate = makeParameter ("beta");
    state.addAudioParameter (duplicate);
    EXPECT_EQ (state.findParameter ("beta"), b);
}

TEST (ParameterRegistry, BindToFunctionCallsTheNewCallbackAtOnceWithTheRangedValue)
{
    TestProcessor processor;
    auto* loop = makeParameter ("loop", 3.0f, 4.0f);
    processor.state.addAudioParameter (loop);

    std::vector<float> received;
    processor.state.bindToFunction ("loop", [&] (float v) { received.push_back (v); });
    // The callback runs once at binding with the current ranged value, 3, and again on each
    // change: 0.25 times 4 gives 1.
    EXPECT_EQ (received, std::vector<float> { 3.0f });

    loop->setValue (0.25f);
    EXPECT_EQ (received, (std::vector<float> { 3.0f, 1.0f }));
}

TEST (ParameterRegistry, RefusesEmptyCallbacksAndUnknownIdentifiers)
{
    TestProcessor processor;
    auto* mix = makeParameter ("mix", 1.0f);
    processor.state.addAudioParameter (mix);

    processor.state.bindToFunction ("mix", std::function<void (float)>());
    // An empty std::function is not added, so no later change calls an empty target.
    EXPECT_EQ (mix->callbacks.size(), 0);

    bool called = false;
    processor.state.bindToFunction ("nope", [&] (float) { called = true; });
    EXPECT_FALSE (called);

    // A change from the host must still be safe afterwards.
    EXPECT_NO_THROW (mix->setValueNotifyingHost (0.5f));

    juce::Slider slider;
    juce::ToggleButton button;
    processor.state.bind ("nope", &slider);
    processor.state.bind ("nope", &button);
    // Binding controls to an unknown identifier attaches nothing to any parameter.
    EXPECT_EQ (mix->slider, nullptr);
    EXPECT_EQ (mix->button, nullptr);
}

TEST (ParameterRegistry, RecordsMidiLearnRequestsFromTheMenuAndIgnoresOthers)
{
    TestProcessor processor;
    auto& state = processor.state;
    auto* p = makeParameter ("p");
    state.addAudioParameter (p);

    // Menu results 1 and 2 request learn and unlearn; any other result, such as 3, changes
    // nothing.
    state.popupMenuResult (*p, 3);
    EXPECT_FALSE (state.midiLearnRequested);
    EXPECT_FALSE (state.midiUnlearnRequested);
    EXPECT_EQ (state.midiLearnParameter, nullptr);

    state.popupMenuResult (*p, 1);
    EXPECT_TRUE (state.midiLearnRequested);
    // Only the learn result records which parameter asked.
    EXPECT_EQ (state.midiLearnParameter, p);

    state.popupMenuResult (*p, 2);
    EXPECT_TRUE (state.midiUnlearnRequested);
}
