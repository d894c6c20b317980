#include "StateTestSupport.h"

using namespace state_testing;

namespace
{
    struct Recorder : fulcra::StringParameter::Listener,
                      fulcra::NamedIntList::Listener,
                      fulcra::SequencerSteps::Listener,
                      fulcra::FloatArrayParameter::Listener,
                      fulcra::BreakpointShape::Listener
    {
        void stringParameterChanged (juce::String name, juce::String value) override { calls.add (name + "=" + value); }
        void intListChanged() override { calls.add ("ints"); }
        void sequencerChanged() override { calls.add ("seq"); }
        void floatArrayChanged (fulcra::FloatArrayParameter& a) override { calls.add ("array " + a.name); }
        void shapeChanged (const juce::String& name) override { calls.add ("shape " + name); }
        juce::StringArray calls;
    };

    struct RecordingFileValue : fulcra::FileValue
    {
        using FileValue::FileValue;
        void loadFile (const juce::File& f, bool own) override { file = f; ownFlag = own; ++calls; }
        juce::File file;
        bool ownFlag = false;
        int calls = 0;
    };

    class ReaderTest : public ::testing::Test
    {
    protected:
        void load (const juce::String& text)
        {
            auto element = parse (text);
            ASSERT_NE (element, nullptr) << text;
            state.updateStateFromXML (element.get());
        }

        TestProcessor processor;
        fulcra::PluginState& state = processor.state;
        Recorder recorder;
    };

    std::vector<float> valuesOf (const fulcra::FloatArrayParameter& array)
    {
        return { array.values.get(), array.values.get() + array.size };
    }
}

TEST_F (ReaderTest, IgnoresOtherElementsAndNull)
{
    state.updateStateFromXML (nullptr);
    load (R"(<Other preset="X"/>)");
    EXPECT_EQ (state.presetName, "Init");
    EXPECT_TRUE (processor.events.isEmpty());

    load (R"(<pluginstate preset="X"/>)");
    EXPECT_EQ (state.presetName, "X");
    EXPECT_EQ (processor.events, juce::StringArray ({ "before", "loaded" }));
    EXPECT_TRUE (processor.suspendedAtPresetLoaded);
    EXPECT_FALSE (processor.isSuspended());
}

TEST_F (ReaderTest, AnEmptyElementGivesEveryDefault)
{
    auto* mix = processor.addParameter ("mix", 0.25f);
    mix->setValue (0.9f);
    state.addStringParameter ("Skin", "dark");
    state.stringParameters[0]->value = "light";
    state.stringParameters[0]->listeners.add (&recorder);
    auto* ints = state.namedIntLists.add (new fulcra::NamedIntList ("Order"));
    ints->values->addArray ({ 9, 9, 9 });
    ints->listeners.add (&recorder);

    load ("<PluginState/>");

    EXPECT_EQ (state.presetName, "");
    EXPECT_EQ (state.bankName, "");
    EXPECT_EQ (state.loadedPresetVersion, 0);
    EXPECT_FLOAT_EQ (mix->getValue(), 0.25f);
    EXPECT_EQ (processor.hookCalls, juce::StringArray ({ "mix=0.25" }));
    EXPECT_EQ (state.stringParameters[0]->value, "dark");
    EXPECT_EQ (*ints->values, juce::Array<int> ({ 0, 1, 2 }));
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "Skin=dark", "ints" }));
}

TEST_F (ReaderTest, AVersionStampSkipsTheHook)
{
    processor.addParameter ("a");
    processor.addParameter ("b");

    load (R"(<PluginState PresetVersion="3" a="0.5" b="0.25"/>)");
    EXPECT_TRUE (processor.hookCalls.isEmpty());
    EXPECT_EQ (state.loadedPresetVersion, 3);
    EXPECT_EQ (state.presetVersion, 0);

    load (R"(<PluginState a="0.5" b="junk"/>)");
    EXPECT_EQ (processor.hookCalls, juce::StringArray ({ "a=0.5", "b=0" }));
    EXPECT_FLOAT_EQ (state.findParameter ("b")->getValue(), 0.0f);
}

TEST_F (ReaderTest, AttributeNamesAreCaseSensitive)
{
    auto* mix = processor.addParameter ("mix", 0.25f);
    load (R"(<PluginState PresetVersion="1" MIX="0.9"/>)");
    EXPECT_FLOAT_EQ (mix->getValue(), 0.25f);
}

TEST_F (ReaderTest, NamedIntListsKeepTheirLengthOrGrow)
{
    auto* ints = state.namedIntLists.add (new fulcra::NamedIntList ("Order"));
    ints->values->addArray ({ 0, 0, 0, 0, 0 });

    load (R"(<PluginState Order="7,8"/>)");
    EXPECT_EQ (*ints->values, juce::Array<int> ({ 7, 8, 2, 3, 4 }));

    load (R"(<PluginState Order="1,2,3,4,5,6"/>)");
    EXPECT_EQ (*ints->values, juce::Array<int> ({ 1, 2, 3, 4, 5, 6 }));

    load (R"(<PluginState Order="5,,x"/>)");
    EXPECT_EQ (*ints->values, juce::Array<int> ({ 5, 0, 0, 3, 4, 5 }));
}

TEST_F (ReaderTest, ReadsBothSequencerLayouts)
{
    auto& sequencer = state.sequencerSteps;
    sequencer.listeners.add (&recorder);

    load (R"(<PluginState><seqpreset Version="1" Seq="1,2,0.5,3,4,0.25" Speed="2.5" Steps="8" ArpMode="3" Name="Run" Human="true"/></PluginState>)");
    ASSERT_EQ (sequencer.steps.size(), 2);
    EXPECT_EQ (sequencer.steps[1]->firstValue, 3);
    EXPECT_EQ (sequencer.steps[1]->secondValue, 4);
    EXPECT_FLOAT_EQ (sequencer.steps[1]->floatValue, 0.25f);
    EXPECT_FALSE (sequencer.steps[0]->flag || sequencer.steps[1]->flag);
    EXPECT_EQ (sequencer.formatVersion, 1);
    EXPECT_EQ (sequencer.Speed, 2.5);
    EXPECT_EQ (sequencer.Steps, 8);
    EXPECT_EQ (sequencer.ArpMode, 3);
    EXPECT_EQ (sequencer.Name, "Run");
    EXPECT_FALSE (sequencer.Human);

    EXPECT_TRUE (stateText (state).contains (R"(Seq="1,2,0.5,0,3,4,0.25,0")"));

    load (R"(<PluginState><SeqPreset Version="2" Seq="1,2,0.5,1" Human="1"/></PluginState>)");
    ASSERT_EQ (sequencer.steps.size(), 1);
    EXPECT_TRUE (sequencer.steps[0]->flag);
    EXPECT_TRUE (sequencer.Human);
    EXPECT_EQ (sequencer.Steps, 8);
    EXPECT_EQ (sequencer.Name, "Run");

    load (R"(<PluginState/>)");
    EXPECT_EQ (sequencer.steps.size(), 1);
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "seq", "seq" }));

    state.skipSequencerPreset = true;
    load (R"(<PluginState><SeqPreset Version="2" Seq=""/></PluginState>)");
    EXPECT_EQ (sequencer.steps.size(), 1);
}

TEST_F (ReaderTest, AHugeSeqListIsBounded)
{
    const auto items = juce::String::repeatedString ("1,2,0.5,1,", fulcra::PluginState::maxSequencerSteps + 10);
    load ("<PluginState><SeqPreset Version=\"2\" Seq=\"" + items + "\"/></PluginState>");
    EXPECT_EQ (state.sequencerSteps.steps.size(), fulcra::PluginState::maxSequencerSteps);
}

TEST_F (ReaderTest, ReadsShapesAndTheirModes)
{
    auto* shape = state.breakpointShapes.add (new fulcra::BreakpointShape ("Env"));
    shape->listeners.add (&recorder);
    shape->PresetName = "Kept";
    shape->renderTable = true;
    shape->tableSize = 4;

    load (R"(<PluginState><ENV Mode="3" SustainOn="1" times="0,0.5,1" amps="0,1,0" curves="0.5,0.5" curveTypes="1,,2"/></PluginState>)");
    EXPECT_FALSE (shape->SustainOn);
    EXPECT_TRUE (shape->modeFlagA);
    EXPECT_TRUE (shape->modeFlagB);
    EXPECT_EQ (shape->PresetName, "Kept");
    EXPECT_EQ (shape->curveTypes, juce::Array<int> ({ 1, 0, 2 }));
    EXPECT_EQ (shape->table, juce::Array<float> ({ 0.0f, 0.5f, 1.0f, 0.5f }));
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "shape Env" }));

    load (R"(<PluginState><Env Mode="7" SustainOn="yes" PresetName="New"/></PluginState>)");
    EXPECT_TRUE (shape->SustainOn);
    EXPECT_TRUE (shape->modeFlagA && shape->modeFlagB);
    EXPECT_EQ (shape->PresetName, "New");
    EXPECT_TRUE (shape->times.isEmpty());

    load (R"(<PluginState/>)");
    EXPECT_EQ (shape->Mode, 7);
    EXPECT_EQ (recorder.calls.size(), 2);
}

TEST_F (ReaderTest, FloatArraysReadOnlyWhatTheyHold)
{
    auto* array = state.floatArrays.add (new fulcra::FloatArrayParameter ("Amps", 3, true, 9.0f));
    array->listeners.add (&recorder);

    load (R"(<PluginState/>)");
    EXPECT_EQ (valuesOf (*array), std::vector<float> ({ 9.0f, 9.0f, 9.0f }));

    load (R"(<PluginState Amps="1,,3"/>)");
    EXPECT_EQ (valuesOf (*array), std::vector<float> ({ 1.0f, 0.0f, 3.0f }));

    load (R"(<PluginState Amps="5,6,7,8"/>)");
    EXPECT_EQ (valuesOf (*array), std::vector<float> ({ 5.0f, 6.0f, 7.0f }));

    load (R"(<PluginState Amps="2"/>)");
    EXPECT_EQ (valuesOf (*array), std::vector<float> ({ 2.0f, 6.0f, 7.0f }));
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "array Amps", "array Amps", "array Amps" }));

    fulcra::FloatArrayParameter percent ("P", 2, false);
    percent.setFromString ("50,99");
    EXPECT_EQ (valuesOf (percent), std::vector<float> ({ 0.5f, 0.99f }));
    EXPECT_EQ (percent.getAsString(), "50,99");
}

TEST_F (ReaderTest, GroupsRecreateTheirArrays)
{
    auto* group = state.floatArrayGroups.add (new fulcra::FloatArrayGroup ("Env", 3));
    group->arrays.add (new fulcra::FloatArrayParameter ("Old", 1, true));

    load (R"(<PluginState><Env size="2" Env1="1,2,3"/></PluginState>)");
    ASSERT_EQ (group->arrays.size(), 2);
    EXPECT_EQ (group->arrays[0]->name, "Env0");
    EXPECT_EQ (valuesOf (*group->arrays[0]), std::vector<float> ({ 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (valuesOf (*group->arrays[1]), std::vector<float> ({ 1.0f, 2.0f, 3.0f }));
    EXPECT_TRUE (group->arrays[1]->listeners.contains (group));

    load (R"(<PluginState><ENV size="1"/></PluginState>)");
    EXPECT_EQ (group->arrays.size(), 2);

    load (R"(<PluginState><Env size="2000000000"/></PluginState>)");
    EXPECT_EQ (group->arrays.size(), fulcra::PluginState::maxArraysPerGroup);

    load (R"(<PluginState><Env/></PluginState>)");
    EXPECT_EQ (group->arrays.size(), 0);
}

TEST_F (ReaderTest, FileValuesResolveUnderTheProductFolder)
{
    state.supportFolder = juce::File ("/support");
    state.productFolderName = "Tardigo";
    auto* shared = new RecordingFileValue ("Wave", false);
    auto* own = new RecordingFileValue ("Lfo", true);
    state.fileValues.add (shared);
    state.fileValues.add (own);

    load (R"(<PluginState Wave="Bank\saw.wav" Lfo="Mine\tri.lfo"/>)");
    EXPECT_EQ (shared->file, juce::File ("/support/Tardigo/Expansions/Bank/saw.wav"));
    EXPECT_FALSE (shared->ownFlag);
    EXPECT_EQ (own->file, juce::File ("/support/Tardigo/Expansions/Mine/tri.lfo"));
    EXPECT_TRUE (own->ownFlag);

    state.resolveFilesInExpansions = false;
    load (R"(<PluginState Wave="Bank\saw.wav"/>)");
    EXPECT_EQ (shared->file, juce::File ("/support/Tardigo/LFOs/Bank/saw.wav"));
    EXPECT_EQ (own->file, juce::File ("/support/Tardigo/Expansions"));
    EXPECT_EQ (shared->calls, 2);
}

TEST_F (ReaderTest, StateListenersMayRemoveThemselves)
{
    struct SelfRemover : fulcra::PluginState::Listener
    {
        explicit SelfRemover (fulcra::PluginState& s) : state (s) {}
        void presetLoaded() override { ++calls; state.listeners.removeAllInstancesOf (this); }
        fulcra::PluginState& state;
        int calls = 0;
    };

    SelfRemover first (state), second (state);
    state.listeners.add (&first);
    state.listeners.add (&second);

    load ("<PluginState/>");
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (processor.events, juce::StringArray ({ "before", "loaded" }));
}
