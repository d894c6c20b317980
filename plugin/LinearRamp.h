#pragma once

/** A linear ramp towards a target over a fixed number of samples. Unlike
    juce::LinearSmoothedValue it never snaps to the target at the end of a ramp:
    the last value is the sum of the steps, so renders match sample for sample. */
struct LinearRamp
{
    float currentValue = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int32_t countdown = 0;
    int32_t stepsToTarget = 0;

    void setTarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        target = newTarget;
        countdown = stepsToTarget;

        if (countdown <= 0)
            currentValue = target;
        else
            step = (target - currentValue) / (float) countdown;
    }

    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        currentValue += step;
        return currentValue;
    }
};
