/*
 * Tests the context menu built for one parameter. Without a modulation matrix it holds only MIDI
 * learn and unlearn; with a matrix it adds enable and disable submenus for rows routed to the
 * parameter, add and remove submenus, and a remove-all item, all with consecutive ids.
 * `MatrixMenuTest` builds a matrix whose destination 2 is the parameter, and its helpers route
 * rows there or to destination 1. Each menu is built from the rows as they stand, so tests build a
 * new one after changing them. Later tests open real menus through a key-pressing look-and-feel,
 * skip when no display exists, and check where results go, which controls open menus, and the
 * double-click reset of mix.
 */
#include "ContextMenuTestSupport.h"
#include "PluginProcessor.h"

#include <set>
#include <thread>

using namespace context_menu_test_support;
using Lines = std::vector<std::string>;

namespace
{
    // Index of "Cutoff" in the destination names passed by `attachMatrix`, so a row with this dest
    // targets the parameter; destination 1 ("Pitch") is used for routing elsewhere.
    constexpr int cutoffDestination = 2;

    // Index 0 is the empty "---" slot, so each source's index equals its number: `sourceNamesUpTo
    // (4)` gives five names, and `sourceNamesUpTo (0)` gives only "---".
    juce::StringArray sourceNamesUpTo (int highestSource)
    {
        juce::StringArray names { "---" };

        for (int s = 1; s <= highestSource; ++s)
            names.add ("Source " + juce::String (s));

        return names;
    }

    /** Counts rowStateChanged calls and checks that the owner's callback lock is held during them. */
    struct RowStateObserver : fulcra::ModulationMatrixState::Listener
    {
        explicit RowStateObserver (const juce::CriticalSection& lockToCheck) : lock (lockToCheck) {}

        // Records the row, then probes the lock from a second thread, because
        // `juce::CriticalSection` is re-entrant and a `tryEnter` on this thread would succeed even
        // while the lock is held.
        void rowStateChanged (fulcra::ModulationMatrixState::Row* row) override
        {
            rows.add (row);
            bool otherThreadGotLock = true;
            std::thread probe ([&] {
                otherThreadGotLock = lock.tryEnter();

                if (otherThreadGotLock)
                    lock.exit();
            });
            probe.join();
            // Once any notification runs while another thread could take the lock, the flag stays
            // false for the rest of the test.
            calledWithLockHeld = calledWithLockHeld && ! otherThreadGotLock;
        }

        // Held by reference, so the observer must not outlive the object that owns the lock.
        const juce::CriticalSection& lock;
        juce::Array<fulcra::ModulationMatrixState::Row*> rows;
        bool calledWithLockHeld = true;
    };

    /** A parameter attached to a matrix of the given sources; destination 2 is the parameter's. */
    class MatrixMenuTest : public ::testing::Test
    {
    protected:
        // Replaces any earlier matrix, so a loop can call this once per case. The row count comes
        // from the size of the name list, which includes "---". The parameter keeps a raw pointer
        // to the matrix, which the state owns.
        void attachMatrix (const juce::StringArray& sources)
        {
            processor.state.modulationMatrix = std::make_unique<fulcra::ModulationMatrixState> (
                processor, sources, juce::StringArray { "---", "Pitch", "Cutoff" },
                fulcra::ModulationMatrixState::rowsNeededForSources (sources.size()));
            matrix = processor.state.modulationMatrix.get();
            parameter.modulationMatrix = matrix;
            parameter.modulationDestination = cutoffDestination;
        }

        // `enabled` is written after `setRow`, so it overrides whatever state `setRow` leaves on
        // the row.
        void routeToParameter (int row, int source, bool enabled = true)
        {
            matrix->setRow (row, source, cutoffDestination, matrix->sourceNames[source], "Cutoff");
            matrix->rows[row]->enabled = enabled;
        }

        void routeElsewhere (int row, int source = 1)
        {
            matrix->setRow (row, source, 1, matrix->sourceNames[source], "Pitch");
        }

        // `i` must be a valid row index; it is not checked.
        fulcra::ModulationMatrixState::Row& row (int i) { return *matrix->rows[i]; }

        // Counts rows by destination only, whether they are enabled or not.
        int rowsTargetingParameter() const
        {
            int count = 0;

            for (auto* r : matrix->rows)
                count += r->dest == cutoffDestination ? 1 : 0;

            return count;
        }

        MenuTestProcessor processor;
        // Declared after `processor`, so the reference is bound only once the processor exists.
        fulcra::TavoAudioParameter& parameter = processor.cutoff();
        fulcra::ModulationMatrixState* matrix = nullptr;
    };
}

//==============================================================================
TEST (ParameterContextMenu, OffersMidiLearnAndUnlearnOnlyWithoutAMatrix)
{
    MenuTestProcessor processor;
    auto& parameter = processor.cutoff();

    // With no matrix, only the header and the two MIDI items appear. Unlearn is disabled while
    // `midiCC` has its default value.
    EXPECT_EQ (describe (fulcra::ParameterContextMenu (parameter).getMenu()),
               (Lines { "[Options]", "1 Midi Learn", "2 Midi Unlearn (disabled)" }));

    parameter.midiCC = 7;
    EXPECT_EQ (describe (fulcra::ParameterContextMenu (parameter).getMenu()),
               (Lines { "[Options]", "1 Midi Learn", "2 Midi Unlearn" }));

    // Unlearn stays enabled at CC 0, so 0 counts as a learned controller here; index 2 is the
    // third described line.
    parameter.midiCC = 0;
    EXPECT_EQ (describe (fulcra::ParameterContextMenu (parameter).getMenu())[2], "2 Midi Unlearn");
}

TEST_F (MatrixMenuTest, WithNoRoutingOffersEverySourceButNoneAndDisablesRemoval)
{
    // `numSources` counts the names including "---", and 0 means an empty list.
    for (int numSources : { 0, 1, 2, 5 })
    {
        SCOPED_TRACE (numSources);
        juce::StringArray sources;

        // Minus one because `sourceNamesUpTo` adds "---" itself. For example, 5 names come from
        // `sourceNamesUpTo (4)`.
        if (numSources > 0)
            sources = sourceNamesUpTo (numSources - 1);

        attachMatrix (sources);
        fulcra::ParameterContextMenu menu (parameter);

        Lines expected { "[Options]", "1 Midi Learn", "2 Midi Unlearn (disabled)", "---", "Add Modulation Source >" };

        // Add items cover sources 1 and up, starting at id 3: with 5 names, sources 1 to 4 take
        // ids 3 to 6.
        for (int s = 1; s < numSources; ++s)
            expected.push_back ("  " + std::to_string (s + 2) + " Source " + std::to_string (s));

        // Remove-all takes the id after the last add item: with 5 names that is 7 (5 + 2), with 2
        // names it is 4. With 0 or 1 names there is no add item, so it takes 3, the first id after
        // Midi Unlearn.
        const auto removeAllId = numSources < 2 ? 3 : numSources + 2;
        expected.push_back ("Remove Modulation Source > (disabled)");
        expected.push_back (std::to_string (removeAllId) + " Remove All Modulation Sources (disabled)");

        EXPECT_EQ (describe (menu.getMenu()), expected);
        // The first add id stays 3 even when no add item exists.
        EXPECT_EQ (menu.getFirstAddId(), 3);
        EXPECT_EQ (menu.getRemoveAllId(), removeAllId);
        EXPECT_TRUE (menu.getTargetingRows().isEmpty());
    }
}

TEST_F (MatrixMenuTest, ListsTheRowsRoutedToTheParameterWithTheirEnableAndRemoveItems)
{
    attachMatrix (sourceNamesUpTo (4));
    // Rows 4 and 40 target the parameter, while row 8 goes to Pitch and must not be listed.
    routeToParameter (4, 2, true);
    routeElsewhere (8, 3);
    routeToParameter (40, 1, false);

    fulcra::ParameterContextMenu menu (parameter);

    // Routed rows are listed in row order, not source order, and each row's current enabled state
    // is ticked. The ids run: two per row (3 to 6), one per source (7 to 10), one per routed row
    // in the same order (11 to 12), then remove-all (13).
    EXPECT_EQ (describe (menu.getMenu()), (Lines {
        "[Options]", "1 Midi Learn", "2 Midi Unlearn (disabled)", "---",
        "[Modulation Sources]",
        "Source 2 >", "  3 Enable (ticked)", "  4 Disable",
        "Source 1 >", "  5 Enable", "  6 Disable (ticked)",
        "---",
        "Add Modulation Source >", "  7 Source 1", "  8 Source 2", "  9 Source 3", "  10 Source 4",
        "Remove Modulation Source >", "  11 Source 2", "  12 Source 1",
        "13 Remove All Modulation Sources" }));

    EXPECT_EQ (menu.getTargetingRows(), (juce::Array<fulcra::ModulationMatrixState::Row*> { &row (4), &row (40) }));
    EXPECT_EQ (menu.getFirstAddId(), 7);
    EXPECT_EQ (menu.getFirstRemoveId(), 11);
    EXPECT_EQ (menu.getRemoveAllId(), 13);
}

TEST_F (MatrixMenuTest, EnableAndDisableNotifyEvenWhenTheRowAlreadyHasThatState)
{
    attachMatrix (sourceNamesUpTo (4));
    routeToParameter (4, 2, true);
    routeToParameter (40, 1, false);
    // A wrong index that `apply` is expected to write back to the row's slot.
    row (4).index = 99;

    RowStateObserver observer (processor.getCallbackLock());
    matrix->listeners.add (&observer);

    struct Step { int id; int rowIndex; bool enabledAfter; };
    // Id 3 enables a row that is already enabled and id 6 disables one that is already disabled,
    // yet each step must still produce exactly one notification for its own row.
    const Step steps[] { { 3, 4, true }, { 4, 4, false }, { 5, 40, true }, { 6, 40, false } };

    for (auto step : steps)
    {
        SCOPED_TRACE (step.id);
        // A new menu per step, built from the rows as the previous step left them.
        fulcra::ParameterContextMenu menu (parameter);
        observer.rows.clear();

        // `apply` returns the chosen id when it acts on it.
        EXPECT_EQ (menu.apply (step.id), step.id);
        EXPECT_EQ (row (step.rowIndex).enabled, step.enabledAfter);
        EXPECT_EQ (row (step.rowIndex).index, step.rowIndex);
        EXPECT_EQ (row (step.rowIndex).dest, cutoffDestination) << "the routing stays";
        EXPECT_EQ (observer.rows, (juce::Array<fulcra::ModulationMatrixState::Row*> { &row (step.rowIndex) }));
    }

    // Every notification across all steps must have run under the processor's callback lock.
    EXPECT_TRUE (observer.calledWithLockHeld);
    // Removed before the local observer is destroyed, since the matrix belongs to the fixture and
    // lives longer.
    matrix->listeners.remove (&observer);
}

TEST_F (MatrixMenuTest, AddsASourceInItsOwnRowsThenInTheSharedRows)
{
    struct Case
    {
        const char* name;
        int source;
        std::vector<int> busyRows;      // routed to another destination
        std::vector<int> routedToParam; // already routed to this parameter
        int expectedRow;                // -1: nothing free
    };

    // By these cases, source 2 owns rows 4 to 7, source 9 starts at row 32, source 10 at 48 and
    // source 17 at 76. Rows 36 to 47 are shared. Sources without rows of their own (18 and up) go
    // straight to the shared rows, and an add takes the first free row, skipping rows routed to
    // this parameter.
    const Case cases[] {
        { "own block", 2, {}, {}, 4 },
        { "own block partly busy", 2, { 4, 5 }, {}, 6 },
        { "own block full", 2, { 4, 5, 6, 7 }, {}, 36 },
        { "own block and first shared row full", 2, { 4, 5, 6, 7, 36 }, {}, 37 },
        { "last low source", 9, {}, {}, 32 },
        { "first high source", 10, {}, {}, 48 },
        { "last source with rows", 17, { 76 }, {}, 77 },
        { "high block full", 17, { 76, 77, 78, 79 }, {}, 36 },
        { "source without rows", 18, {}, {}, 36 },
        { "source 20", 20, { 36 }, {}, 37 },
        { "again for the same parameter", 2, {}, { 4 }, 5 },
        { "nothing free", 2, { 4, 5, 6, 7, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47 }, {}, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a new matrix with 21 names.
        attachMatrix (sourceNamesUpTo (20));

        for (int r : c.busyRows)
            routeElsewhere (r);

        for (int r : c.routedToParam)
            routeToParameter (r, c.source);

        const auto before = rowsTargetingParameter();
        fulcra::ParameterContextMenu menu (parameter);
        // Add items list sources 1 and up in order from the first add id: source 2 gets the first
        // add id plus 1.
        const auto id = menu.getFirstAddId() + c.source - 1;
        // Checks that the id falls inside the add range before it is applied.
        ASSERT_LT (id, menu.getFirstRemoveId());

        const auto result = menu.apply (id);

        if (c.expectedRow < 0)
        {
            // When no row is free, `apply` returns 0 and the matrix is left unchanged.
            EXPECT_EQ (result, 0) << "a dropped add counts as nothing chosen";
            EXPECT_EQ (rowsTargetingParameter(), before);
            continue;
        }

        EXPECT_EQ (result, id);
        EXPECT_EQ (rowsTargetingParameter(), before + 1);
        const auto& r = row (c.expectedRow);
        EXPECT_EQ (r.source, c.source);
        EXPECT_EQ (r.dest, cutoffDestination);
        EXPECT_EQ (r.sourceName, matrix->sourceNames[c.source]);
        EXPECT_EQ (r.destName, "Cutoff");
        EXPECT_TRUE (r.enabled);
        EXPECT_EQ (r.index, c.expectedRow);
    }
}

TEST_F (MatrixMenuTest, RemovalKeepsTheSourceOfFixedRowsAndClearsSharedRows)
{
    struct Case { const char* name; bool removeAll; };

    for (auto c : { Case { "one by one", false }, Case { "remove all", true } })
    {
        SCOPED_TRACE (c.name);
        attachMatrix (sourceNamesUpTo (20));
        // Row 35 is in source 9's block and row 48 starts source 10's block, while row 36 is
        // shared. Row 37 goes to another destination and must survive.
        routeToParameter (35, 9);
        routeToParameter (36, 2);
        routeToParameter (48, 10);
        routeElsewhere (37, 3);

        if (c.removeAll)
        {
            fulcra::ParameterContextMenu menu (parameter);
            EXPECT_EQ (menu.apply (menu.getRemoveAllId()), menu.getRemoveAllId());
        }
        else
        {
            // Each removal with a fresh menu, as a user would do it: always the first listed row.
            for (int i = 0; i < 3; ++i)
            {
                fulcra::ParameterContextMenu menu (parameter);
                menu.apply (menu.getFirstRemoveId());
            }
        }

        EXPECT_EQ (rowsTargetingParameter(), 0);

        // Only row 35 keeps its source after removal. Rows 36 and 48 are cleared fully, names
        // included.
        EXPECT_EQ (row (35).dest, 0);
        EXPECT_EQ (row (35).destName, "---");
        EXPECT_EQ (row (35).source, 9) << "a fixed-source row keeps its source";
        EXPECT_EQ (row (35).sourceName, "Source 9");
        EXPECT_FALSE (row (35).enabled);

        for (int r : { 36, 48 })
        {
            SCOPED_TRACE (r);
            EXPECT_EQ (row (r).dest, 0);
            EXPECT_EQ (row (r).source, 0);
            EXPECT_EQ (row (r).sourceName, "---");
            EXPECT_EQ (row (r).destName, "---");
            EXPECT_FALSE (row (r).enabled);
        }

        EXPECT_EQ (row (37).dest, 1) << "another destination's routing stays";
        EXPECT_EQ (row (37).source, 3);
    }
}

TEST_F (MatrixMenuTest, IdsWithoutAModulationMeaningChangeNothing)
{
    attachMatrix (sourceNamesUpTo (4));
    routeToParameter (4, 2);
    const auto before = matrix->getStateAsXml();

    // Id 0 means nothing was chosen and ids 1 and 2 are the MIDI items. None of them may touch the
    // matrix, and `apply` returns each id unchanged.
    for (int id : { 0, 1, 2 })
    {
        fulcra::ParameterContextMenu menu (parameter);
        EXPECT_EQ (menu.apply (id), id);
    }

    // The XML returned before the loop is taken into a `unique_ptr` here so it is freed. With
    // `false`, attribute order counts in the comparison.
    const std::unique_ptr<juce::XmlElement> beforeElement (before), after (matrix->getStateAsXml());
    EXPECT_TRUE (after->isEquivalentTo (beforeElement.get(), false));
}

//==============================================================================
namespace
{
    // Records every popup result the parameter passes on to its listeners.
    struct MenuResultObserver : fulcra::TavoAudioParameter::Listener
    {
        void parameterChanged (fulcra::TavoAudioParameter&) override {}
        void popupMenuResult (fulcra::TavoAudioParameter&, int result) override { results.add (result); }

        juce::Array<int> results;
    };

    class ShownMenuTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Opening a real popup menu needs a display, so the test is skipped without one.
            if (! testing_helpers::hasDisplay())
                GTEST_SKIP() << "no display: a real menu cannot open";
        }
    };

    /** "cutoff" bound to a slider that drives its menus, with a listener on the parameter. */
    class BoundSliderMenuTest : public ShownMenuTest
    {
    protected:
        void SetUp() override
        {
            ShownMenuTest::SetUp();

            // `GTEST_SKIP` in the base `SetUp` only returns from that call, so nothing may be
            // bound after it.
            if (IsSkipped())
                return;

            parameter.listeners.add (&observer);
            slider.setLookAndFeel (&lookAndFeel);
            processor.state.bind ("cutoff", &slider);
        }

        // Detaches the observer, the bindings and the look-and-feel before the fixture's members
        // are destroyed.
        void TearDown() override
        {
            parameter.listeners.removeAllInstancesOf (&observer);
            parameter.unbindControls();
            slider.setLookAndFeel (nullptr);
        }

        MenuTestProcessor processor;
        fulcra::TavoAudioParameter& parameter = processor.cutoff();
        MenuResultObserver observer;
        MenuDrivingLookAndFeel lookAndFeel;
        juce::Slider slider;
    };
}

TEST_F (BoundSliderMenuTest, ChoosingMidiLearnReachesTheStateAndEveryListener)
{
    // Down then Return picks the first item, Midi Learn, whose id is 1.
    lookAndFeel.keysToPress = { juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress (juce::KeyPress::returnKey) };

    {
        ScopedMenuTimeout timeout;
        parameter.mouseDown (makeMouseEvent (slider, rightClick));
        // The menu must have closed before the timeout fired.
        EXPECT_FALSE (timeout.expired);
    }

    EXPECT_EQ (lookAndFeel.menusShown, 1);
    EXPECT_EQ (observer.results, juce::Array<int> { 1 });
    // The choice reaches both the listener and the state, which also records which parameter
    // asked.
    EXPECT_TRUE (processor.state.midiLearnRequested);
    EXPECT_FALSE (processor.state.midiUnlearnRequested);
    EXPECT_EQ (processor.state.midiLearnParameter, &parameter);
}

TEST_F (BoundSliderMenuTest, DismissingTellsNoListenerButClosesTheValueBubble)
{
    // Hovering opens the value bubble, which the right-click must close.
    parameter.mouseEnter (makeMouseEvent (slider, {}));
    ASSERT_NE (parameter.popupDisplay, nullptr);

    {
        ScopedMenuTimeout timeout;
        parameter.mouseDown (makeMouseEvent (slider, rightClick));
        EXPECT_FALSE (timeout.expired);
    }

    EXPECT_EQ (lookAndFeel.menusShown, 1);
    // No keys are queued, so the menu closes without a choice; listeners then get no result and
    // MIDI learn is not requested.
    EXPECT_TRUE (observer.results.isEmpty());
    EXPECT_FALSE (processor.state.midiLearnRequested);
    EXPECT_EQ (parameter.popupDisplay, nullptr);
}

TEST_F (ShownMenuTest, APopupClickOpensTheMenuOfTimeOnAndLoopButNeverOfMix)
{
    auto processor = std::make_unique<PloverAudioProcessor>();
    MenuDrivingLookAndFeel lookAndFeel;

    struct Case { const char* id; bool slider; juce::ModifierKeys mods; bool menuExpected; };
    // Right-click and ctrl-left-click open a menu for `timeOn` on a toggle button and for `loop`
    // on a slider, but never for `mix`. A plain left click never opens one.
    const Case cases[] {
        { "timeOn", false, rightClick, true },
        { "timeOn", false, ctrlLeftClick, true },
        { "loop", true, rightClick, true },
        { "loop", true, ctrlLeftClick, true },
        { "mix", true, rightClick, false },
        { "mix", true, ctrlLeftClick, false },
        { "loop", true, leftClick, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.mods.isCtrlDown() ? " ctrl-left" : c.mods.isRightButtonDown() ? " right" : " left"));
        auto& parameter = *processor->state.findParameter (c.id);
        std::unique_ptr<juce::Component> control;

        if (c.slider)
        {
            auto slider = std::make_unique<juce::Slider>();
            processor->state.bind (c.id, slider.get());
            control = std::move (slider);
        }
        else
        {
            auto button = std::make_unique<juce::ToggleButton>();
            processor->state.bind (c.id, button.get());
            control = std::move (button);
        }

        control->setLookAndFeel (&lookAndFeel);
        // Reset per case, so each case counts only its own menus.
        lookAndFeel.menusShown = 0;
        const auto valueBefore = parameter.getValue();

        {
            // Armed before the click: a menu that opens against the rule is seen, and closed again.
            ScopedMenuTimeout timeout;
            parameter.mouseDown (makeMouseEvent (*control, c.mods));
            EXPECT_FALSE (timeout.expired);
        }

        EXPECT_EQ (lookAndFeel.menusShown, c.menuExpected ? 1 : 0);
        // A click that opens a menu, or is ignored, must leave the value unchanged.
        EXPECT_EQ (parameter.getValue(), valueBefore);
        EXPECT_FALSE (processor->state.midiLearnRequested);
        // Unbound before the control is destroyed at the end of the iteration.
        parameter.unbindControls();
        control->setLookAndFeel (nullptr);
    }
}

//==============================================================================
TEST (ParameterMouse, ADoubleClickReturnsASliderBoundToMixToItsDefault)
{
    auto processor = std::make_unique<PloverAudioProcessor>();
    auto& mix = *processor->state.findParameter ("mix");
    // `mix` has no context menu, so its mouse handling goes to the double-click path.
    ASSERT_FALSE (mix.contextMenuEnabled);

    juce::Slider slider, linked;
    processor->state.bind ("mix", &slider);
    mix.linkedSlider = &linked;
    linked.setRange (0.0, 1.0, 0.001);

    struct Case { int clicks; bool resets; };

    // Only exactly two clicks reset the value; one click and three clicks leave it alone.
    for (auto c : { Case { 1, false }, Case { 3, false }, Case { 2, true } })
    {
        SCOPED_TRACE (c.clicks);
        // The synchronous notification moves the parameter, but the message queue must be drained
        // before its value is read.
        slider.setValue (0.25, juce::sendNotificationSync);
        linked.setValue (0.25, juce::dontSendNotification);
        ASSERT_TRUE (testing_helpers::drainMessageQueue());
        ASSERT_FLOAT_EQ (mix.getValue(), 0.25f);

        mix.mouseDown (makeMouseEvent (slider, leftClick, c.clicks));
        // The linked slider is set during `mouseDown` itself, before any queued messages run.
        EXPECT_NEAR (linked.getValue(), c.resets ? 1.0 : 0.25, 1.0e-6) << "the linked slider moves at once, silently";
        ASSERT_TRUE (testing_helpers::drainMessageQueue());

        EXPECT_NEAR (slider.getValue(), c.resets ? 1.0 : 0.25, 1.0e-6);
        EXPECT_FLOAT_EQ (mix.getValue(), c.resets ? 1.0f : 0.25f);
    }

    // Cleared before the local slider it points to is destroyed.
    mix.linkedSlider = nullptr;
    mix.unbindControls();
}
