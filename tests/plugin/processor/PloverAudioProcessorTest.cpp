/*
 * Tests PloverAudioProcessor without audio. It covers the parameters the processor registers and
 * their defaults, how the loop choice sets loopFactor, and how prepareToPlay sizes and resets the
 * ramps. It also covers prepare and release clearing the recordings, the fixed latency, and the
 * answers to host queries. Parameters are reached through state.findParameter and changed with
 * setValueNotifyingHost. Results are read from the processor's public fields.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"

namespace
{
    std::unique_ptr<PloverAudioProcessor> makeProcessor() { return std::make_unique<PloverAudioProcessor>(); }

    fulcra::TavoAudioParameter& parameter (PloverAudioProcessor& p, const juce::String& id)
    {
        auto* found = p.state.findParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    // Builds an oversampler with the same settings as ReferenceLoopEngine's, so the expected
    // latency does not come from the processor itself.
    int expectedOversamplerLatency()
    {
        juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true);
        return (int) reference.getLatencyInSamples();
    }
}

TEST (EffectProcessor, RegistersItsThreeParametersInOrder)
{
    auto p = makeProcessor();
    const auto& params = p->getParameters();
    ASSERT_EQ (params.size(), 3);

    struct Expected { const char* id; const char* name; float defaultValue; const char* text; float maximum; float interval; };
    // The loop default of 0.75, over a range ending at 4 with interval 1, lands on choice 3, shown
    // as "4 Bars".
    const Expected expected[] {
        { "timeOn", "Tardigo", 1.0f, "On", 1.0f, 0.0f },
        { "mix", "Dry/Wet", 1.0f, "0/100", 1.0f, 0.001f },
        { "loop", "Loop Time", 0.75f, "4 Bars", 4.0f, 1.0f },
    };

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        auto* param = dynamic_cast<fulcra::TavoAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->paramID, expected[i].id);
        EXPECT_EQ (param->getName (100), expected[i].name);
        EXPECT_FLOAT_EQ (param->getDefaultValue(), expected[i].defaultValue);
        EXPECT_EQ (param->getCurrentValueAsText(), expected[i].text);
        EXPECT_EQ (param->range.end, expected[i].maximum);
        EXPECT_EQ (param->range.interval, expected[i].interval);
        EXPECT_EQ (param->getParameterIndex(), i);
        // A parameter's index and its position in state.parameters must both follow registration
        // order.
        EXPECT_EQ (p->state.parameters[i], param);
    }

    EXPECT_NE (dynamic_cast<fulcra::OnOffParameter*> (params[0]), nullptr);
    EXPECT_NE (dynamic_cast<fulcra::MixParameter*> (params[1]), nullptr);
    EXPECT_FALSE (parameter (*p, MIX).contextMenuEnabled);
    EXPECT_TRUE (parameter (*p, TIME_ON).contextMenuEnabled);
    EXPECT_TRUE (parameter (*p, LOOP).contextMenuEnabled);
    EXPECT_EQ (parameter (*p, LOOP).choices, (juce::StringArray { "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars" }));
    EXPECT_EQ (p->state.productFolderName, "Tardigo");
}

TEST (EffectProcessor, StartsFromTheParameterDefaults)
{
    auto p = makeProcessor();
    // Choice 3, the loop default, gives a factor of 4.
    EXPECT_EQ (p->loopFactor, 4.0);
    EXPECT_EQ (p->onOffSmoother.getNextValue(), 1.0f);
    EXPECT_EQ (p->mixSmoother.getNextValue(), 1.0f);
    // A countdown of 0 means no ramp is running at construction.
    EXPECT_EQ (p->onOffSmoother.countdown, 0);
    EXPECT_EQ (p->mixSmoother.countdown, 0);
    EXPECT_EQ (p->crossfadeLength, 100);
    EXPECT_FLOAT_EQ (p->crossfadeStep, 0.01f);
    EXPECT_FALSE (p->isCrossfading);
    EXPECT_EQ (p->recordBufferLeft->length, 4410000);
    EXPECT_EQ (p->recordBufferRight->writeIndex, 0);
}

TEST (EffectProcessor, LoopChoicesSelectTheLoopFactor)
{
    auto p = makeProcessor();
    auto& loop = parameter (*p, LOOP);
    const double expected[] { 0.5, 1.0, 2.0, 4.0, 8.0 };

    for (int choice = 4; choice >= 0; --choice)
    {
        // The normalised value choice/4 picks one of five choices, from 1.0 for "8 Bars" down to 0
        // for "1/2".
        loop.setValueNotifyingHost ((float) choice / 4.0f);
        EXPECT_EQ (p->loopFactor, expected[choice]) << choice;
    }

    // Out-of-range values (only reachable through the callback itself) keep the factor.
    loop.callbacks.getReference (0) (7.0f);
    EXPECT_EQ (p->loopFactor, 0.5);
}

TEST (EffectProcessor, PrepareSetsRampLengthsForTheSampleRate)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 512);

    // These match 40 ms and 4 ms at 48 kHz. At 44.1 kHz below, 4 ms is 176.4 samples, which
    // truncates to 176.
    EXPECT_EQ (p->mixSmoother.stepsToTarget, 1920);
    EXPECT_EQ (p->onOffSmoother.stepsToTarget, 192);

    parameter (*p, MIX).setValueNotifyingHost (0.0f);
    int steps = 0;
    float last = 1.0f;

    // Counts the mix ramp's steps from 1 down to 0, with each value strictly below the one before.
    while (p->mixSmoother.countdown > 0)
    {
        const auto v = p->mixSmoother.getNextValue();
        EXPECT_LT (v, last);
        last = v;
        ++steps;
    }

    EXPECT_EQ (steps, 1920);

    parameter (*p, TIME_ON).setValueNotifyingHost (0.0f);
    // Switching off starts a full on/off ramp.
    EXPECT_EQ (p->onOffSmoother.countdown, 192);

    p->prepareToPlay (44100.0, 64);
    EXPECT_EQ (p->mixSmoother.stepsToTarget, 1764);
    EXPECT_EQ (p->onOffSmoother.stepsToTarget, 176);
}

TEST (EffectProcessor, PrepareEndsARunningOnOffRampButKeepsWhereItWas)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, 512);
    parameter (*p, TIME_ON).setValueNotifyingHost (0.0f);

    // 96 of the 192 steps put the value near halfway.
    for (int i = 0; i < 96; ++i)
        p->onOffSmoother.getNextValue();

    const auto halfway = p->onOffSmoother.currentValue;
    ASSERT_GT (halfway, 0.4f);
    ASSERT_LT (halfway, 0.6f);

    p->prepareToPlay (48000.0, 512);
    // After prepare, the ramp yields its target of 0 at once, while currentValue still holds the
    // halfway value.
    EXPECT_EQ (p->onOffSmoother.getNextValue(), 0.0f);
    EXPECT_EQ (p->onOffSmoother.currentValue, halfway);

    // The next change ramps from the kept value.
    parameter (*p, TIME_ON).setValueNotifyingHost (1.0f);
    // From a kept value of 0.5, for example, the first step would give 0.5 + 0.5 / 192 ≈ 0.5026.
    EXPECT_FLOAT_EQ (p->onOffSmoother.getNextValue(), halfway + (1.0f - halfway) / 192.0f);
}

TEST (EffectProcessor, LatencyIsTheOversamplersWhateverTheRateOrBlockSize)
{
    auto p = makeProcessor();
    const auto expected = expectedOversamplerLatency();
    // A positive expected value keeps the comparison from passing on a zero latency.
    ASSERT_GT (expected, 0);
    EXPECT_EQ (p->getLatencySamples(), expected);

    for (auto [rate, block] : { std::pair { 22050.0, 32 }, { 44100.0, 512 }, { 192000.0, 16384 } })
    {
        p->prepareToPlay (rate, block);
        EXPECT_EQ (p->getLatencySamples(), expected) << rate << " " << block;
    }
}

TEST (EffectProcessor, PrepareAndReleaseClearTheRecordings)
{
    auto p = makeProcessor();

    // Pass 0 checks prepareToPlay and pass 1 releaseResources. Each pass starts from the same
    // marked samples and write positions.
    for (auto action : { 0, 1 })
    {
        p->recordBufferLeft->data[10] = 0.5f;
        // 4409999 is the last index of the 4410000-sample buffer.
        p->recordBufferRight->data[4409999] = -0.5f;
        p->recordBufferLeft->writeIndex = 1000;
        p->recordBufferRight->writeIndex = 2000;

        if (action == 0)
            p->prepareToPlay (44100.0, 512);
        else
            p->releaseResources();

        EXPECT_EQ (p->recordBufferLeft->data[10], 0.0f);
        EXPECT_EQ (p->recordBufferRight->data[4409999], 0.0f);
        EXPECT_EQ (p->recordBufferLeft->writeIndex, 0);
        EXPECT_EQ (p->recordBufferRight->writeIndex, 0);
    }
}

TEST (EffectProcessor, AnswersTheHostsFixedQueries)
{
    auto p = makeProcessor();
    EXPECT_EQ (p->getName(), "Quillon Tardigo");
    EXPECT_EQ (p->getNumPrograms(), 1);
    // The one program keeps a name: an empty one fails the VST3 reference validator.
    EXPECT_EQ (p->getProgramName (0), "Init");
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p->hasEditor());
    EXPECT_EQ (p->getTotalNumInputChannels(), 2);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
}
