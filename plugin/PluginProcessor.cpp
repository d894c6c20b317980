#include "PluginProcessor.h"

namespace
{
    constexpr double mixRampSeconds = 0.04;
    constexpr double onOffRampSeconds = 0.004;
}

//==============================================================================
PloverAudioProcessor::RecordBuffer::RecordBuffer (int32_t lengthToUse)
    : length (lengthToUse),
      // Zeroed so that a block processed before prepareToPlay never reads garbage.
      data (new float[(size_t) lengthToUse]())
{
}

void PloverAudioProcessor::RecordBuffer::clear() noexcept
{
    std::fill (data.get(), data.get() + length, 0.0f);
    writeIndex = 0;
}

//==============================================================================
PloverAudioProcessor::PloverAudioProcessor()
    : fulcra::TavoAudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true)
{
    inputChannels[0] = inputLeft;
    inputChannels[1] = inputRight;
    wetChannels[0] = wetLeft;
    wetChannels[1] = wetRight;

    loopChoices.addArray ({ "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars" });
    state.productFolderName = "Tardigo";

    addParameters();
    bindParameterCallbacks();

    recordBufferLeft = std::make_unique<RecordBuffer>();
    recordBufferRight = std::make_unique<RecordBuffer>();

    oversampler.initProcessing (maxBlockSize);
    // Hosts ask for the latency before they prepare us.
    reportLatency();
}

PloverAudioProcessor::~PloverAudioProcessor()
{
    recordBufferRight.reset();
    recordBufferLeft.reset();
}

void PloverAudioProcessor::addParameters()
{
    state.addAudioParameter (new fulcra::OnOffParameter (TIME_ON, "Tardigo", 1.0f, 1.0f, 0.0f));

    state.addAudioParameter (new fulcra::MixParameter (MIX, "Dry/Wet", 1.0f, 1.0f, 0.001f));
    state.findParameter (MIX)->contextMenuEnabled = false;

    state.addAudioParameter (new fulcra::TavoAudioParameter (LOOP, "Loop Time", 3.0f, 4.0f, 1.0f));
    auto* loop = state.findParameter (LOOP);
    loop->choices = loopChoices;
    loop->hasChoices = true;
}

void PloverAudioProcessor::bindParameterCallbacks()
{
    // Called on whatever thread changes the value: the host's, the editor's or the state loader's.
    state.bindToFunction (TIME_ON, [this] (float v)
    {
        const juce::ScopedLock sl (getCallbackLock());
        onOffSmoother.setTarget (v);
    });

    // No lock: a change may land while a block runs.
    state.bindToFunction (MIX, [this] (float v) { mixSmoother.setTarget (v); });

    state.bindToFunction (LOOP, [this] (float v)
    {
        const juce::ScopedLock sl (getCallbackLock());
        const auto choice = (int) std::nearbyint (v);

        if (juce::isPositiveAndBelow (choice, numLoopChoices))
            loopFactor = loopFactorForChoice (choice);
    });
}

double PloverAudioProcessor::loopFactorForChoice (int choice) noexcept
{
    static constexpr double factors[numLoopChoices] { 0.5, 1.0, 2.0, 4.0, 8.0 };
    return factors[choice];
}

void PloverAudioProcessor::reportLatency()
{
    setLatencySamples ((int) oversampler.getLatencyInSamples());
}

//==============================================================================
const juce::String PloverAudioProcessor::getName() const { return JucePlugin_Name; }

void PloverAudioProcessor::prepareToPlay (double sampleRate, int)
{
    reportLatency();

    recordBufferLeft->clear();
    recordBufferRight->clear();

    mixSmoother.stepsToTarget = (int32_t) std::floor (mixRampSeconds * sampleRate);
    mixSmoother.currentValue = mixSmoother.target;
    mixSmoother.countdown = 0;

    // The current value stays, so the next on/off change ramps from where it was.
    onOffSmoother.stepsToTarget = (int32_t) std::floor (onOffRampSeconds * sampleRate);
    onOffSmoother.countdown = 0;
}

void PloverAudioProcessor::releaseResources()
{
    recordBufferLeft->clear();
    recordBufferRight->clear();
}

void PloverAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
}

double PloverAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool PloverAudioProcessor::acceptsMidi() const { return false; }
bool PloverAudioProcessor::producesMidi() const { return false; }
bool PloverAudioProcessor::isMidiEffect() const { return false; }
bool PloverAudioProcessor::hasEditor() const { return true; }
int PloverAudioProcessor::getNumPrograms() { return 1; }
int PloverAudioProcessor::getCurrentProgram() { return 0; }
void PloverAudioProcessor::setCurrentProgram (int) {}
void PloverAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* PloverAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PloverAudioProcessor();
}
