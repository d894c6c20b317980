#include "EngineTestSupport.h"

#include <vector>

using namespace engine_testing;

/*  Hosts delay every other track by the latency the plug-in reports, so whatever
    leaves the plug-in dry must come out exactly that late: otherwise a switched-off
    or stopped instance shifts its track, and the dry share of a blend lands early
    against the wet one. */
namespace
{

/** One stereo signal as a continuous stream over many blocks. */
struct Stream
{
    std::vector<float> channels[2];

    void append (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < 2; ++channel)
            channels[channel].insert (channels[channel].end(), buffer.getReadPointer (channel),
                                      buffer.getReadPointer (channel) + buffer.getNumSamples());
    }

    /** Sample t of the stream delayed by `delay`: silence before the stream starts. */
    float delayed (int channel, size_t t, int delay) const
    {
        return t < (size_t) delay ? 0.0f : channels[channel][t - (size_t) delay];
    }
};

/** The ways a block can leave the processor with nothing but the dry signal. */
enum class Path { playing, stopped, noPlayHead, positionUnavailable, unusableTempo, bypassed };

const char* nameOf (Path path)
{
    switch (path)
    {
        case Path::playing:             return "playing";
        case Path::stopped:             return "stopped";
        case Path::noPlayHead:          return "no play head";
        case Path::positionUnavailable: return "position unavailable";
        case Path::unusableTempo:       return "tempo 0";
        case Path::bypassed:            return "bypassed";
    }

    return "";
}

/** A processor set up before prepareToPlay, so no parameter ramp runs, and driven
    through one path per block. */
class PathRig
{
public:
    PathRig (double sampleRate, float onOff, float mix)
        : processor (std::make_unique<PloverAudioProcessor>())
    {
        setRangedParameter (*processor, TIME_ON, onOff, 1.0f);
        setRangedParameter (*processor, MIX, mix, 1.0f);
        setLoopChoice (*processor, 0);
        processor->prepareToPlay (sampleRate, 512);
        playHead.setPlaying (120.0, 4, 4, 0);
    }

    ~PathRig() { processor->setPlayHead (nullptr); }

    void process (juce::AudioBuffer<float>& buffer, Path path)
    {
        processor->setPlayHead (path == Path::noPlayHead ? nullptr : &playHead);
        playHead.available = path != Path::positionUnavailable;
        playHead.info.setIsPlaying (path != Path::stopped);
        playHead.info.setBpm (path == Path::unusableTempo ? 0.0 : 120.0);

        juce::MidiBuffer midi;

        if (path == Path::bypassed)
            processor->processBlockBypassed (buffer, midi);
        else
            processor->processBlock (buffer, midi);

        if (path == Path::playing)
            playHead.advance (buffer.getNumSamples());
    }

    int latency() const { return processor->getLatencySamples(); }

    TestPlayHead playHead;
    std::unique_ptr<PloverAudioProcessor> processor;
};

//==============================================================================
struct PathCase
{
    const char* name;
    double sampleRate;
    float onOff;
    float mix;
    std::vector<int> blockSizes;
};

/*  Every block takes the next path in turn, so the stream crosses every switch
    between them. Playing blocks are dry too when the switch is off or the mix is
    at 0; otherwise they are wet and left unchecked, but the dry signal must still
    carry through them into the next dry block. */
TEST (DryLatency, EveryDryPathDelaysTheInputByTheReportedLatency)
{
    const PathCase cases[] {
        { "on, one sample blocks", 44100.0, 1.0f, 1.0f, { 1 } },
        { "on, blocks shorter than the delay", 48000.0, 1.0f, 1.0f, { 2, 1, 5, 3 } },
        { "on, chunked blocks", 44100.0, 1.0f, 1.0f, { 20000, 65536, 3 } },
        { "off, ordinary blocks", 48000.0, 0.0f, 1.0f, { 512, 64, 1000 } },
        { "off, chunked blocks", 96000.0, 0.0f, 1.0f, { 16385, 2, 40000 } },
        { "mix 0, short blocks", 192000.0, 1.0f, 0.0f, { 1, 7, 2, 3 } },
        { "mix 0, full and chunked blocks", 44100.0, 1.0f, 0.0f, { 16384, 65536, 511 } },
    };

    const Path paths[] { Path::stopped, Path::playing, Path::bypassed, Path::noPlayHead,
                         Path::playing, Path::positionUnavailable, Path::unusableTempo, Path::bypassed };
    constexpr int numBlocks = 24;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PathRig rig (c.sampleRate, c.onOff, c.mix);
        const auto latency = rig.latency();
        ASSERT_GT (latency, 0);

        const auto playingIsDry = c.onOff == 0.0f || c.mix == 0.0f;
        juce::Random random (31);
        Stream input, output;
        std::vector<Path> pathOfSample;

        for (int block = 0; block < numBlocks; ++block)
        {
            const auto path = paths[(size_t) block % std::size (paths)];
            juce::AudioBuffer<float> buffer (2, c.blockSizes[(size_t) block % c.blockSizes.size()]);
            fillWithNoise (buffer, random);
            input.append (buffer);
            rig.process (buffer, path);
            output.append (buffer);
            pathOfSample.insert (pathOfSample.end(), (size_t) buffer.getNumSamples(), path);
        }

        for (size_t t = 0; t < pathOfSample.size(); ++t)
        {
            if (pathOfSample[t] == Path::playing && ! playingIsDry)
                continue;

            for (int channel = 0; channel < 2; ++channel)
                ASSERT_TRUE (sameBits (output.channels[channel][t], input.delayed (channel, t, latency)))
                    << "sample " << t << " (" << nameOf (pathOfSample[t]) << "), channel " << channel;
        }
    }
}

//==============================================================================
struct BlendCase
{
    double sampleRate;
    std::vector<int> blockSizes;
};

/*  The wet signal is the same whatever the mix, so a processor at "mix" 1 shows
    what the half-mixed one blends its dry share with. */
TEST (DryLatency, DryShareOfAPartialMixIsDelayedByTheReportedLatency)
{
    const BlendCase cases[] {
        { 44100.0, { 512 } },
        { 48000.0, { 1, 2, 5 } },
        { 96000.0, { 20000, 16384, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        PathRig half (c.sampleRate, 1.0f, 0.5f), wetOnly (c.sampleRate, 1.0f, 1.0f);
        const auto latency = half.latency();
        ASSERT_GT (latency, 0);

        juce::Random random (37);
        Stream input, blended, wet;

        for (int block = 0; block < 12; ++block)
        {
            juce::AudioBuffer<float> buffer (2, c.blockSizes[(size_t) block % c.blockSizes.size()]);
            fillWithNoise (buffer, random);
            input.append (buffer);
            juce::AudioBuffer<float> wetBuffer (buffer);
            half.process (buffer, Path::playing);
            wetOnly.process (wetBuffer, Path::playing);
            blended.append (buffer);
            wet.append (wetBuffer);
        }

        for (int channel = 0; channel < 2; ++channel)
            for (size_t t = 0; t < blended.channels[channel].size(); ++t)
                ASSERT_NEAR (blended.channels[channel][t],
                             wet.channels[channel][t] * 0.5f + 0.5f * input.delayed (channel, t, latency), 1.0e-6f)
                    << "sample " << t << ", channel " << channel;
    }
}

//==============================================================================
TEST (DryLatency, PrepareAndReleaseForgetTheDelayedSamples)
{
    const std::pair<const char*, std::function<void (PloverAudioProcessor&)>> resets[] {
        { "prepareToPlay", [] (PloverAudioProcessor& p) { p.prepareToPlay (44100.0, 512); } },
        { "releaseResources", [] (PloverAudioProcessor& p) { p.releaseResources(); } },
    };

    for (const auto& [name, reset] : resets)
    {
        SCOPED_TRACE (name);
        PathRig rig (44100.0, 1.0f, 1.0f);
        const auto latency = rig.latency();
        juce::Random random (41);

        juce::AudioBuffer<float> before (2, 64);
        fillWithNoise (before, random);
        rig.process (before, Path::stopped);

        reset (*rig.processor);

        juce::AudioBuffer<float> after (2, 64);
        fillWithNoise (after, random);
        Stream input;
        input.append (after);
        rig.process (after, Path::stopped);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < after.getNumSamples(); ++i)
                ASSERT_TRUE (sameBits (after.getSample (channel, i), input.delayed (channel, (size_t) i, latency)))
                    << "sample " << i << ", channel " << channel;
    }
}

} // namespace
