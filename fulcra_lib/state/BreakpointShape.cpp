/*
 * Samples a breakpoint shape into table: each segment starts at its amplitude, covers its time
 * span scaled to table points, and rises by its step to the next amplitude along the path bend
 * gives for its curve.
 */
namespace fulcra
{

namespace breakpoint_shape_detail
{
    constexpr float straightCurve = 0.5f;
    constexpr float lowestBend = 0.005f;
    constexpr float highestBend = 0.999f;
}

BreakpointShape::BreakpointShape (const juce::String& nameToUse)
    : name (nameToUse)
{
}

void BreakpointShape::notifyListeners()
{
    callListenersLastFirst (listeners, [this] (Listener& l) { l.shapeChanged (name); });
}

// Rational warp with a = 1 - 1/k, where k is 1 - curve clamped to [0.005, 0.999]; bend(0) is 0 and
// bend(1) is 1, and for curve 0.5 a is -1, so the result is x itself.
float BreakpointShape::bend (float x, float curve)
{
    using namespace breakpoint_shape_detail;

    const auto k = juce::jmax (lowestBend, juce::jmin (1.0f - curve, highestBend));
    const auto a = 1.0f - 1.0f / k;
    return x / (x + a * (x - 1.0f));
}

BreakpointShape::Segment BreakpointShape::segmentAt (int index, int numPoints) const
{
    using namespace breakpoint_shape_detail;

    // The first segment is measured from the table's start, whatever times[0] says.
    const auto startTime = index == 0 ? 0.0f : times.getUnchecked (index);
    // Measured in table points: times 0.25 to 0.75 over 100 points give 50; jmax keeps it at least
    // 1, so the division in renderToTable stays finite.
    const auto length = (times.getUnchecked (index + 1) - startTime) * (float) numPoints;

    return { amps.getUnchecked (index),
             amps.getUnchecked (index + 1) - amps.getUnchecked (index),
             juce::jmax (1.0f, length),
             index < curves.size() ? curves.getUnchecked (index) : straightCurve };
}

void BreakpointShape::renderToTable()
{
    const auto numPoints = tableSize;
    table.clearQuick();

    if (numPoints <= 0)
        return;

    table.ensureStorageAllocated (numPoints);
    const auto numBreakpoints = juce::jmin (times.size(), amps.size());

    if (numBreakpoints < 2)
    {
        const auto level = amps.isEmpty() ? 0.0f : amps.getFirst();

        for (int n = 0; n < numPoints; ++n)
            table.add (level);

        return;
    }

    auto segmentIndex = 0;
    auto segment = segmentAt (segmentIndex, numPoints);
    auto position = 0;

    for (int n = 0; n < numPoints; ++n)
    {
        // x goes from 0 to just under 1 across a segment; on the last segment it may go past 1.
        const auto x = (float) position * (1.0f / segment.length);
        table.add (segment.start + bend (x, segment.curve) * segment.step);
        ++position;

        // Past the last breakpoint the last segment's curve simply continues.
        if ((float) position >= segment.length && segmentIndex + 1 < numBreakpoints - 1)
        {
            segment = segmentAt (++segmentIndex, numPoints);
            position = 0;
        }
    }
}

} // namespace fulcra
