/*
 * Tests BreakpointShape.renderToTable, which samples a curve given by breakpoint times, amplitudes
 * and one curve value per segment into a table of tableSize entries.
 */
#include "StateTestSupport.h"

namespace
{
    juce::Array<float> render (std::initializer_list<float> times, std::initializer_list<float> amps,
                               std::initializer_list<float> curves, int size)
    {
        fulcra::BreakpointShape shape ("S");
        shape.times.addArray (times);
        shape.amps.addArray (amps);
        shape.curves.addArray (curves);
        shape.tableSize = size;
        shape.renderToTable();
        return shape.table;
    }
}

TEST (BreakpointShape, SamplesStraightSegments)
{
    // Samples fall at i/size, so 4 entries read the curve at 0, 0.25, 0.5 and 0.75 and never at 1;
    // curve 0.5 gives a straight segment.
    EXPECT_EQ (render ({ 0.0f, 0.5f, 1.0f }, { 0.0f, 1.0f, 0.0f }, { 0.5f, 0.5f }, 4),
               juce::Array<float> ({ 0.0f, 0.5f, 1.0f, 0.5f }));
}

TEST (BreakpointShape, BendsBySegmentCurve)
{
    const auto early = render ({ 0.0f, 1.0f }, { 0.0f, 1.0f }, { 0.1f }, 8);
    const auto late = render ({ 0.0f, 1.0f }, { 0.0f, 1.0f }, { 0.9f }, 8);

    ASSERT_EQ (early.size(), 8);
    EXPECT_GT (early[2], 0.25f + 0.1f);
    EXPECT_LT (late[2], 0.25f - 0.1f);
    // Curve 0.1 bends above the straight line and 0.9 below it; 0 and -5 render the same table.
    EXPECT_EQ (render ({ 0.0f, 1.0f }, { 0.0f, 1.0f }, { 0.0f }, 8), render ({ 0.0f, 1.0f }, { 0.0f, 1.0f }, { -5.0f }, 8));
}

TEST (BreakpointShape, ShortListsStayWithinTheirValues)
{
    // No points give zeros, one point gives its amplitude everywhere, missing curves give straight
    // segments, and size 0 gives an empty table.
    EXPECT_EQ (render ({}, {}, {}, 3), juce::Array<float> ({ 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (render ({ 0.0f }, { 0.4f }, {}, 2), juce::Array<float> ({ 0.4f, 0.4f }));
    EXPECT_EQ (render ({ 0.0f, 0.5f, 1.0f }, { 0.0f, 1.0f, 0.0f }, {}, 4), juce::Array<float> ({ 0.0f, 0.5f, 1.0f, 0.5f }));
    EXPECT_TRUE (render ({ 0.0f, 1.0f }, { 0.0f, 1.0f }, { 0.5f }, 0).isEmpty());
}
