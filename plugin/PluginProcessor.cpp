#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "ProductFiles.h"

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
      oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true),
      dryDelay (numDryChannels, oversamplerLatency())
{
    inputChannels[0] = inputLeft;
    inputChannels[1] = inputRight;
    wetChannels[0] = wetLeft;
    wetChannels[1] = wetRight;

    loopChoices.addArray ({ "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars" });
    state.productFolderName = product_files::productFolderName;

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

    // Under the lock, as the others: a knob drag on the message thread must not
    // retarget the ramp while a block steps it.
    state.bindToFunction (MIX, [this] (float v)
    {
        const juce::ScopedLock sl (getCallbackLock());
        mixSmoother.setTarget (v);
    });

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

int PloverAudioProcessor::oversamplerLatency() const noexcept
{
    return (int) oversampler.getLatencyInSamples();
}

void PloverAudioProcessor::reportLatency()
{
    setLatencySamples (oversamplerLatency());
}

//==============================================================================

void PloverAudioProcessor::prepareToPlay (double sampleRate, int)
{
    preparedSampleRate = sampleRate;
    reportLatency();

    recordBufferLeft->clear();
    recordBufferRight->clear();
    dryDelay.clear();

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
    dryDelay.clear();
}

//==============================================================================
void PloverAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Only a caller that ignores the bus layout hands over fewer than two
    // channels; there is no stereo pair to loop, so the block is left dry.
    if (buffer.getNumChannels() < 2 || buffer.getNumSamples() <= 0)
    {
        delayDry (buffer);
        return;
    }

    const auto numSamples = buffer.getNumSamples();
    const auto timing = readLoopTiming (numSamples);

    if (! timing.has_value())
    {
        delayDry (buffer);
        return;
    }

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // Offline renders may hand over more than the oversampler was prepared for;
    // consecutive chunks at their own positions sound as if the host had split them.
    for (int offset = 0; offset < numSamples; offset += maxBlockSize)
    {
        const auto chunkLength = juce::jmin (maxBlockSize, numSamples - offset);
        processChunk (left + offset, right + offset, chunkLength,
                      { timing->startPosition + offset, timing->period });
    }
}

void PloverAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    delayDry (buffer);
}

void PloverAudioProcessor::delayDry (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), dryDelay.getNumChannels());

    for (int channel = 0; channel < numChannels; ++channel)
        dryDelay.process (channel, buffer.getWritePointer (channel), buffer.getNumSamples());
}

/*  Anything short of a playing transport with tempo, time signature and position,
    and a period the record buffers can hold, leaves the block dry and the engine
    untouched, as a stopped transport does. */
std::optional<PloverAudioProcessor::LoopTiming> PloverAudioProcessor::readLoopTiming (int numSamples) const
{
    auto* hostPlayHead = getPlayHead();

    if (hostPlayHead == nullptr)
        return {};

    const auto position = hostPlayHead->getPosition();

    if (! position.hasValue() || ! position->getIsPlaying())
        return {};

    const auto bpm = position->getBpm();
    const auto timeSignature = position->getTimeSignature();
    const auto timeInSamples = position->getTimeInSamples();

    if (! bpm.hasValue() || ! timeSignature.hasValue() || ! timeInSamples.hasValue())
        return {};

    // Positions within a block of the end of the 64-bit range would overflow.
    if (*timeInSamples > std::numeric_limits<juce::int64>::max() - numSamples)
        return {};

    const auto period = loopPeriodFor (*bpm, timeSignature->denominator);

    if (! period.has_value())
        return {};

    return LoopTiming { *timeInSamples, *period };
}

std::optional<juce::int64> PloverAudioProcessor::loopPeriodFor (double bpm, int timeSigDenominator) const
{
    const auto exactPeriod = ((60 / bpm) * (timeSigDenominator * loopFactor)) * preparedSampleRate;

    // Every playback position and the crossfade's reads past the period must lie
    // inside the record buffers. Checked in double: NaN and huge values fail here
    // instead of overflowing the conversion.
    const auto longestPeriod = (double) (recordBufferLeft->length - crossfadeLength);

    if (! (exactPeriod >= 1.0 && exactPeriod < longestPeriod + 1.0))
        return {};

    return (juce::int64) exactPeriod;
}

void PloverAudioProcessor::processChunk (float* left, float* right, int numSamples, LoopTiming timing)
{
    const auto upsampled = upsampleInput (left, right, numSamples);

    // The oversampler has its own copy; from here on the block holds the dry
    // share, held back by the reported latency.
    dryDelay.process (0, left, numSamples);
    dryDelay.process (1, right, numSamples);

    const auto startPhase = timing.startPosition > 0 ? timing.startPosition % timing.period : 0;

    // Without a boundary the block is recorded before it is played, so its own
    // samples are already there to be read.
    if (! containsBoundary (timing.startPosition, startPhase, numSamples, timing.period))
        recordFromCurrentPosition (upsampled);

    playLoop (upsampled, numSamples, timing);
    blendDryAndWet (left, right, numSamples);
}

PloverAudioProcessor::UpsampledBlock PloverAudioProcessor::upsampleInput (const float* left, const float* right, int numSamples)
{
    std::copy (left, left + numSamples, inputLeft);
    std::copy (right, right + numSamples, inputRight);

    const juce::dsp::AudioBlock<const float> input (inputChannels, 2, (size_t) numSamples);
    const auto output = oversampler.processSamplesUp (input);

    return { output.getChannelPointer (0), output.getChannelPointer (1), (int) output.getNumSamples() };
}

bool PloverAudioProcessor::containsBoundary (juce::int64 startPosition, juce::int64 startPhase,
                                             int numSamples, juce::int64 period) noexcept
{
    // Pre-roll counts as the start of a cycle on every sample.
    if (startPosition <= 0 || startPhase == 0)
        return true;

    return period - startPhase < numSamples;
}

void PloverAudioProcessor::recordFromCurrentPosition (const UpsampledBlock& block) noexcept
{
    appendToRecording (*recordBufferLeft, block.left, block.numSamples);
    appendToRecording (*recordBufferRight, block.right, block.numSamples);
}

void PloverAudioProcessor::appendToRecording (RecordBuffer& recording, const float* samples, int numSamples) noexcept
{
    if (recording.writeIndex >= recording.length)
        return;

    // A recording that reaches the end keeps what fits and stays full until the next cycle.
    const auto numToStore = juce::jmin (numSamples, recording.length - recording.writeIndex);
    std::copy (samples, samples + numToStore, recording.data.get() + recording.writeIndex);
    recording.writeIndex += numToStore;
}

/*  Positions advance one per sample and wrap at the period, so one division per
    chunk finds them all. Runs of boundaries (pre-roll, a one-sample period) cost
    one boundary's work. */
void PloverAudioProcessor::playLoop (const UpsampledBlock& block, int numSamples, LoopTiming timing) noexcept
{
    const auto period = timing.period;
    auto blockAlreadyRecorded = false;
    auto sample = 0;
    juce::int64 phase = 0;

    if (timing.startPosition < 0)
    {
        const auto preRoll = timing.startPosition < -(juce::int64) numSamples ? numSamples
                                                                                : (int) -timing.startPosition;
        playCycleStarts (block, 0, preRoll, period, blockAlreadyRecorded);
        sample = preRoll;
    }
    else
    {
        phase = timing.startPosition % period;
    }

    while (sample < numSamples)
    {
        if (phase == 0)
        {
            // With a one-sample period every sample starts a cycle.
            const auto numBoundaries = period == 1 ? numSamples - sample : 1;
            playCycleStarts (block, sample, numBoundaries, period, blockAlreadyRecorded);
            sample += numBoundaries;
            phase = period == 1 ? 0 : 1;
            continue;
        }

        const auto runLength = (int) juce::jmin ((juce::int64) (numSamples - sample), period - phase);
        playRecording (sample, phase, runLength, period);
        sample += runLength;
        phase += runLength;

        if (phase == period)
            phase = 0;
    }
}

void PloverAudioProcessor::playCycleStarts (const UpsampledBlock& block, int firstSample, int numBoundaries,
                                            juce::int64 period, bool& blockAlreadyRecorded) noexcept
{
    // Re-recording the same block from index 0 gives the same buffer, so once per block is enough.
    if (! blockAlreadyRecorded)
    {
        recordBufferLeft->writeIndex = 0;
        recordBufferRight->writeIndex = 0;
        recordFromCurrentPosition (block);
        blockAlreadyRecorded = true;
    }

    // Each boundary restarts the fade from the same place, so every one of them
    // yields the same sample and leaves the same fade state behind.
    isCrossfading = true;
    crossfadeGain = 0.0f;
    readIndex = (int32_t) period;
    crossfadeEndIndex = period + crossfadeLength;
    crossfadeOneSample (firstSample, 0, period);

    const auto lastSample = firstSample + numBoundaries;
    std::fill (wetLeft + firstSample + 1, wetLeft + lastSample, wetLeft[firstSample]);
    std::fill (wetRight + firstSample + 1, wetRight + lastSample, wetRight[firstSample]);
}

void PloverAudioProcessor::playRecording (int firstSample, juce::int64 firstPosition, int numSamples,
                                          juce::int64 period) noexcept
{
    auto done = 0;

    for (; done < numSamples && isCrossfading; ++done)
        crossfadeOneSample (firstSample + done, firstPosition + done, period);

    const auto* left = recordBufferLeft->data.get() + firstPosition;
    const auto* right = recordBufferRight->data.get() + firstPosition;
    std::copy (left + done, left + numSamples, wetLeft + firstSample + done);
    std::copy (right + done, right + numSamples, wetRight + firstSample + done);
}

void PloverAudioProcessor::crossfadeOneSample (int sampleIndex, juce::int64 position, juce::int64 period) noexcept
{
    const auto* left = recordBufferLeft->data.get();
    const auto* right = recordBufferRight->data.get();
    const auto gain = crossfadeGain;

    wetLeft[sampleIndex] = gain * left[position] + (1.0f - gain) * left[readIndex];
    wetRight[sampleIndex] = gain * right[position] + (1.0f - gain) * right[readIndex];

    ++readIndex;
    crossfadeGain += crossfadeStep;

    if (readIndex >= juce::jmin (crossfadeEndIndex, period + crossfadeLength))
        isCrossfading = false;
}

void PloverAudioProcessor::blendDryAndWet (float* left, float* right, int numSamples) noexcept
{
    const auto blend = [] (float wet, float dry, float mix, float onOff) noexcept
    {
        return (wet * mix + (1.0f - mix) * dry) * onOff + dry * (1.0f - onOff);
    };

    auto sample = 0;

    for (; sample < numSamples && (mixSmoother.countdown > 0 || onOffSmoother.countdown > 0); ++sample)
    {
        const auto mix = mixSmoother.getNextValue();
        const auto onOff = onOffSmoother.getNextValue();
        left[sample] = blend (wetLeft[sample], left[sample], mix, onOff);
        right[sample] = blend (wetRight[sample], right[sample], mix, onOff);
    }

    if (sample == numSamples)
        return;

    // Both ramps have settled: the same two gains for the rest of the block, so
    // the loops stay free of dependencies and vectorise.
    const auto mix = mixSmoother.getNextValue();
    const auto onOff = onOffSmoother.getNextValue();

    for (auto i = sample; i < numSamples; ++i)
        left[i] = blend (wetLeft[i], left[i], mix, onOff);

    for (auto i = sample; i < numSamples; ++i)
        right[i] = blend (wetRight[i], right[i], mix, onOff);
}

/*  Any other layout is refused rather than passed through: the host then keeps
    the plug-in on stereo and feeds its track to it, so the effect still works,
    and no output channel is left without an input (the VST3 client hands such
    a channel over holding whatever was in its buffer). */
bool PloverAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto stereo = juce::AudioChannelSet::stereo();
    return layouts.getMainInputChannelSet() == stereo && layouts.getMainOutputChannelSet() == stereo;
}

bool PloverAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* PloverAudioProcessor::createEditor()
{
    return new PloverAudioProcessorEditor (*this);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PloverAudioProcessor();
}
