#include "StateTestSupport.h"

using namespace state_testing;
using Row = fulcra::ModulationMatrixState::Row;

namespace
{
    struct MatrixRecorder : fulcra::ModulationMatrixState::Listener
    {
        explicit MatrixRecorder (const juce::CriticalSection& l) : lock (l) {}

        void rowRoutingChanged (Row* row, bool fromEdit) override
        {
            calls.add ("routing " + juce::String (row->index) + (fromEdit ? " edit" : " load") + " applied " + juce::String (row->appliedDest));
            checkLock();
        }

        void sourceUsageChanged (int source, bool inUse, bool enabled) override
        {
            calls.add ("usage " + juce::String (source) + " " + juce::String ((int) inUse) + " " + juce::String ((int) enabled));
            checkLock();
        }

        void matrixAboutToLoad() override { calls.add ("about to load"); checkLock(); }
        void rowStateChanged (Row* row) override { calls.add ("state " + juce::String (row->index)); checkLock(); }

        void checkLock()
        {
            std::thread other ([this] { if (lock.tryEnter()) { lock.exit(); unlocked = true; } });
            other.join();
        }

        const juce::CriticalSection& lock;
        juce::StringArray calls;
        bool unlocked = false;
    };

    class MatrixTest : public ::testing::Test
    {
    protected:
        MatrixTest()
        {
            processor.state.modulationMatrix = std::make_unique<fulcra::ModulationMatrixState> (
                processor, juce::StringArray { "---", "Lfo 1", "Lfo 2" }, juce::StringArray { "---", "Mix", "Loop" }, 4);
            matrix().listeners.add (&recorder);
        }

        fulcra::ModulationMatrixState& matrix() { return *processor.state.modulationMatrix; }
        Row& row (int i) { return *matrix().rows[i]; }

        void load (const juce::String& text)
        {
            auto element = parse (text);
            processor.state.updateStateFromXML (element.get());
        }

        TestProcessor processor;
        MatrixRecorder recorder { processor.getCallbackLock() };
    };
}

TEST_F (MatrixTest, HoldsTheRowsItsLayoutNames)
{
    EXPECT_EQ (matrix().rows.size(), 48);
    EXPECT_EQ (matrix().numRows, 4);
    EXPECT_EQ (fulcra::ModulationMatrixState::rowsNeededForSources (11), 52);
    EXPECT_EQ (fulcra::ModulationMatrixState::rowsNeededForSources (30), 80);
}

TEST_F (MatrixTest, SetRowRoutesAndReportsInOrder)
{
    matrix().setRow (2, 1, 2, "Lfo 1", "Loop");

    EXPECT_TRUE (row (2).enabled);
    EXPECT_EQ (row (2).source, 1);
    EXPECT_EQ (row (2).dest, 2);
    EXPECT_EQ (row (2).destName, "Loop");
    EXPECT_EQ (row (2).appliedDest, 2);
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "usage 1 1 1", "routing 2 edit applied 0", "state 2" }));
    EXPECT_FALSE (recorder.unlocked);
}

TEST_F (MatrixTest, SetRowWithoutDestinationClearsTheRow)
{
    matrix().setRow (0, 1, 1, "Lfo 1", "Mix");
    matrix().setRow (1, 1, 2, "Lfo 1", "Loop");
    recorder.calls.clear();

    matrix().setRow (1, 1, 2, "Lfo 1", "---");

    EXPECT_FALSE (row (1).enabled);
    EXPECT_EQ (row (1).source, 0);
    EXPECT_EQ (row (1).dest, 0);
    EXPECT_EQ (row (1).sourceName, "Lfo 1");
    EXPECT_EQ (row (1).destName, "---");
    EXPECT_EQ (row (1).appliedDest, 2);
    EXPECT_EQ (recorder.calls[0], "usage 1 1 0"); // row 0 still uses source 1
}

TEST_F (MatrixTest, SetRowWithoutSourceChangesOnlyNames)
{
    matrix().setRow (3, 2, 1, "Lfo 2", "Mix");
    matrix().setRow (3, 1, 2, "---", "Loop");

    EXPECT_TRUE (row (3).enabled);
    EXPECT_EQ (row (3).source, 2);
    EXPECT_EQ (row (3).dest, 1);
    EXPECT_EQ (row (3).sourceName, "---");
    EXPECT_EQ (row (3).destName, "Loop");
}

TEST_F (MatrixTest, SetDestinationForRowAlwaysDetaches)
{
    matrix().setRow (1, 2, 1, "Lfo 2", "Mix");
    recorder.calls.clear();
    matrix().setDestinationForRow (1, 2, "---");

    EXPECT_EQ (row (1).dest, 0);
    EXPECT_EQ (row (1).source, 2);
    EXPECT_FALSE (row (1).enabled);
    EXPECT_EQ (row (1).appliedDest, 0);
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "routing 1 edit applied 1", "state 1" }));
}

TEST_F (MatrixTest, WritesEveryRowInOrder)
{
    matrix().numRows = 1;
    matrix().setRow (0, 1, 2, "Lfo 1", "Loop");
    row (0).modAmt = 0.1f;

    std::unique_ptr<juce::XmlElement> xml (matrix().getStateAsXml());
    EXPECT_EQ (singleLine (*xml),
               R"(<Matrix Row0source="1" Row0sourceName="Lfo 1" Row0dest="2" Row0destName="Loop" Row0enabled="1")"
               R"( Row0modAmt="0.10000000149011611938" Row0index="0"/>)");

    matrix().numRows = 0;
    xml.reset (matrix().getStateAsXml());
    EXPECT_EQ (singleLine (*xml), "<Matrix/>");
}

TEST_F (MatrixTest, LoadsRowsFromTheMatrixChild)
{
    row (3).sourceName = "Kept";
    load (R"(<PluginState><matrix Row0source="2" Row0sourceName="Lfo 2" Row0dest="1" Row0destName="Mix" Row0enabled="yes")"
          R"( Row0modAmt="0.25" Row0index="17" Row1dest="2"/></PluginState>)");

    EXPECT_EQ (row (0).source, 2);
    EXPECT_EQ (row (0).destName, "Mix");
    EXPECT_TRUE (row (0).enabled);
    EXPECT_FLOAT_EQ (row (0).modAmt, 0.25f);
    EXPECT_EQ (row (0).index, 0);
    EXPECT_EQ (row (0).appliedDest, 1);
    EXPECT_EQ (row (1).dest, 2);
    EXPECT_EQ (row (3).sourceName, "Kept");
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "about to load", "routing 0 load applied 1", "routing 1 load applied 2",
                                                    "routing 2 load applied 0", "routing 3 load applied 0" }));
    EXPECT_FALSE (recorder.unlocked);
}

TEST_F (MatrixTest, AStateWithoutMatrixClearsTheRouting)
{
    matrix().setRow (2, 1, 2, "Lfo 1", "Loop");
    row (2).modAmt = 0.3f;
    recorder.calls.clear();

    load ("<PluginState/>");

    EXPECT_EQ (row (2).source, 1);
    EXPECT_EQ (row (2).sourceName, "Lfo 1");
    EXPECT_EQ (row (2).dest, 0);
    EXPECT_EQ (row (2).destName, "---");
    EXPECT_FALSE (row (2).enabled);
    EXPECT_FLOAT_EQ (row (2).modAmt, 1.0f);
    EXPECT_EQ (row (2).appliedDest, 0);
    EXPECT_EQ (recorder.calls.size(), 5);
    EXPECT_EQ (recorder.calls[0], "about to load");
}
