#include "StateTestSupport.h"

using namespace state_testing;

namespace
{
    class WriterTest : public ::testing::Test
    {
    protected:
        TestProcessor processor;
        fulcra::PluginState& state = processor.state;
    };
}

TEST_F (WriterTest, AnEmptyStateHasItsStampAndTheSequencerOnly)
{
    state.presetName = {};
    state.bankName = {};
    EXPECT_EQ (stateText (state),
               R"(<PluginState PresetVersion="0"><SeqPreset Version="2" Seq="" Speed="0.0" Steps="16" ArpMode="0" Name="---" Human="0"/></PluginState>)");
}

TEST_F (WriterTest, WritesEverySectionInItsOrder)
{
    processor.addParameter ("a")->setValue (0.7f);
    processor.addParameter ("b", 1.0f);

    auto* shape = state.breakpointShapes.add (new fulcra::BreakpointShape ("Env"));
    shape->Mode = 2; shape->Source = 4; shape->SustainOn = true; shape->LoopEnd = 3; shape->PresetName = "Pluck";
    shape->times.addArray ({ 0.0f, 0.5f, 1.0f });
    shape->amps.addArray ({ 0.0f, 1234567.0f, 0.00001f });
    shape->curveTypes.addArray ({ 1, -3 });
    shape->curves.add (0.7f);
    state.breakpointShapes.add (new fulcra::BreakpointShape ("Empty"));

    state.addStringParameter ("UIWidth", "800");
    state.addStringParameter ("Skin", "dark");
    state.addStringParameter ("UIWidth", "1000");

    auto* ints = state.namedIntLists.add (new fulcra::NamedIntList ("Order"));
    ints->values->addArray ({ 3, -1, 2 });
    state.namedIntLists.add (new fulcra::NamedIntList ("None"));

    struct NoFile : fulcra::FileValue
    {
        using FileValue::FileValue;
        void loadFile (const juce::File&, bool) override {}
    };
    state.fileValues.add (new NoFile ("Wave", false))->storedText = "Bank\\saw.wav";

    state.sequencerSteps.addStep (1, -2, 0.25f, true);
    state.sequencerSteps.addStep (0, 7, 0.123456f, false);
    state.sequencerSteps.Speed = 1.5;
    state.sequencerSteps.Human = true;
    state.sequencerSteps.formatVersion = 1;

    auto* percent = state.floatArrays.add (new fulcra::FloatArrayParameter ("Pct", 3, false));
    percent->setValue (0, 0.5f); percent->setValue (1, 0.999f); percent->setValue (2, -0.25f);
    auto* floats = state.floatArrays.add (new fulcra::FloatArrayParameter ("Flt", 2, true));
    floats->setValue (0, 1.0f); floats->setValue (1, 0.7f);

    auto* group = state.floatArrayGroups.add (new fulcra::FloatArrayGroup ("Env", 2));
    group->arrays.add (new fulcra::FloatArrayParameter ("Env0", 2, true, 0.5f));
    group->arrays.add (new fulcra::FloatArrayParameter ("Env1", 2, true));

    EXPECT_EQ (stateText (state),
               R"(<PluginState preset="Init" bank="Arps" PresetVersion="0" a="0.69999998807907104492" b="1.0")"
               R"( UIWidth="1000" Skin="dark" Order="3,-1,2" None="" Wave="Bank\saw.wav" Pct="50,99,-25" Flt="1,0.7">)"
               R"(<Env LoopStart="0" LoopEnd="3" SustainOn="1" Polarity="0" Mode="2" Grid="0" Trigger="0" PresetName="Pluck")"
               R"( times="0,0.5,1" amps="0,1.23457e+06,1e-05" curveTypes="1,-3" curves="0.7" Source="4"/>)"
               R"(<Empty LoopStart="0" LoopEnd="0" SustainOn="0" Polarity="0" Mode="0" Grid="0" Trigger="0" PresetName="")"
               R"( times="" amps="" curveTypes="" curves="" Source="0"/>)"
               R"(<SeqPreset Version="2" Seq="1,-2,0.25,1,0,7,0.12346,0" Speed="1.5" Steps="16" ArpMode="0" Name="---" Human="1"/>)"
               R"(<Env size="2" Env0="0.5,0.5" Env1="0,0"/></PluginState>)");
    EXPECT_EQ (state.sequencerSteps.formatVersion, 2);
}

TEST_F (WriterTest, WritesTheMatrixAfterTheShapesAndBeforeTheSequencer)
{
    state.breakpointShapes.add (new fulcra::BreakpointShape ("Lfo"));
    state.modulationMatrix = std::make_unique<fulcra::ModulationMatrixState> (processor, juce::StringArray { "---", "Lfo" },
                                                                              juce::StringArray { "---", "Cutoff" }, 1);
    auto* xml = state.convertStateToXml().release();
    std::unique_ptr<juce::XmlElement> owner (xml);

    juce::StringArray tags;

    for (auto* child : xml->getChildIterator())
        tags.add (child->getTagName());

    EXPECT_EQ (tags, juce::StringArray ({ "Lfo", "Matrix", "SeqPreset" }));
}
