/*
 * Checks that a NaN or infinite value from the host changes nothing a parameter reaches. Each case
 * builds a fresh processor prepared at 48 kHz and sets one parameter to a finite start value.
 * effectOf then snapshots the parameter's value and text, the loop factor and both ramps. The case
 * sets the non-finite value and requires a second snapshot to match the first.
 */
#include "EngineTestSupport.h"

#include <limits>

using namespace engine_testing;

namespace
{

/** Everything a parameter's value reaches: the value and text the host reads back,
    and the engine's targets. */
struct ParameterEffect
{
    float value;
    juce::String text;
    double loopFactor;
    LinearRamp mix, onOff;
};

ParameterEffect effectOf (PloverAudioProcessor& processor, const fulcra::TavoAudioParameter& parameter)
{
    return { parameter.getValue(), parameter.getCurrentValueAsText(), processor.loopFactor,
             processor.mixSmoother, processor.onOffSmoother };
}

void expectSameRamp (const LinearRamp& a, const LinearRamp& b, const char* what)
{
    // A ramp counts as unchanged only when all five fields match. The float fields go through
    // sameBits rather than ==.
    EXPECT_TRUE (sameBits (a.currentValue, b.currentValue) && sameBits (a.target, b.target) && sameBits (a.step, b.step)
                 && a.countdown == b.countdown && a.stepsToTarget == b.stepsToTarget)
        << what << " ramp: target " << a.target << " became " << b.target;
}

TEST (NonFiniteHostValues, LeaveEveryParameterAndItsEffectAsTheyWere)
{
    // A value to start from for each parameter; the mix and on/off ones start a ramp.
    struct Start { juce::String id; float value; };
    // LOOP at 0.25 picks the second of five choices, so the loop factor starts at 1.0 rather than
    // its default of 4.0.
    const Start starts[] { { TIME_ON, 0.0f }, { MIX, 0.3f }, { LOOP, 0.25f } };
    const float nonFiniteValues[] { std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity() };

    for (const auto& start : starts)
    {
        for (auto nonFinite : nonFiniteValues)
        {
            SCOPED_TRACE (start.id + " set to " + juce::String (nonFinite));
            // A fresh processor for each case keeps a ramp started by one case out of the next.
            auto processor = makePreparedProcessor (48000.0);
            auto& parameter = *processor->state.findParameter (start.id);
            parameter.setValue (start.value);
            const auto before = effectOf (*processor, parameter);

            parameter.setValue (nonFinite);
            const auto after = effectOf (*processor, parameter);

            EXPECT_TRUE (sameBits (after.value, before.value)) << after.value;
            EXPECT_EQ (after.text, before.text);
            EXPECT_EQ (after.loopFactor, before.loopFactor);
            expectSameRamp (before.mix, after.mix, "mix");
            expectSameRamp (before.onOff, after.onOff, "on/off");
        }
    }
}

} // namespace
