#include "AllocationCounter.h"
#include "HostFixture.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <thread>

using namespace host_testing;
using testing_helpers::AllocationCounter;

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 200;

/** Every parameter moves before every block, as a host's automation lanes would. */
void automate (juce::AudioPluginInstance& plugin, juce::Random& random)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter())
            parameter->setValue (random.nextFloat());
}

/** Hosts hand over blocks of any length up to the prepared one. */
int blockLengthFor (int block)
{
    constexpr int lengths[] { blockSize, blockSize - 1, 1, 100, blockSize };
    return lengths[block % (int) std::size (lengths)];
}

/** The host bypasses the plug-in for a few blocks now and then. */
bool isBypassedByHost (int block) { return block % 10 >= 7; }

/** A state stream that keeps nothing and allocates nothing, so that whatever
    getState allocates is the plug-in's own doing. */
class DiscardingStream final : public Steinberg::IBStream
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void*, Steinberg::int32, Steinberg::int32*) override
    {
        return Steinberg::kNotImplemented;
    }

    Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        bytesWritten += numBytes;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64, Steinberg::int32, Steinberg::int64*) override
    {
        return Steinberg::kNotImplemented;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override
    {
        if (position != nullptr)
            *position = bytesWritten;

        return Steinberg::kResultOk;
    }

    Steinberg::int64 bytesWritten = 0;
};

/** The plug-in's VST3 component, as JUCE's host holds it. */
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

/** Runs the job on a thread of its own while this thread runs the message loop,
    as a host's message thread keeps running beside its audio thread. */
::testing::AssertionResult runOnAudioThread (const std::function<void()>& job)
{
    std::atomic<bool> finished { false };
    std::thread audioThread ([&]
    {
        job();
        finished = true;
    });

    const auto done = testing_helpers::runMessageLoopUntil ([&] { return finished.load(); });
    audioThread.join();

    if (! done)
        return ::testing::AssertionFailure() << "the audio thread did not finish within "
                                             << testing_helpers::generousTimeoutMs << " ms";

    return ::testing::AssertionSuccess();
}

} // namespace

// Counted below the plug-in, at the C allocator, on the thread that calls
// process as a host's audio thread does: the framework's VST3 wrapper, the
// parameter changes it delivers, the host's bypass and the engine together,
// in blocks of several lengths.
TEST (RealtimeInHost, ProcessingWithAutomationAndHostBypassNeverAllocates)
{
    auto plugin = loadPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);

    TestPlayHead playHead;
    playHead.setPlaying (120.0, 4, 4, 0);
    plugin->setPlayHead (&playHead);

    std::vector<int> allocationsInBlock ((size_t) numBlocks, 0);

    EXPECT_TRUE (runOnAudioThread ([&]
    {
        juce::Random random (77);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        // The first blocks on a new thread allocate once, and never again: JUCE's
        // host fills its lists of the buses' channel pointers, and the dynamic
        // linker makes the bundle's thread-local storage for this thread when the
        // wrapper first touches its thread_local flag.
        for (const auto bypassed : { false, true })
        {
            fillWithNoise (buffer, random);
            bypassed ? plugin->processBlockBypassed (buffer, midi) : plugin->processBlock (buffer, midi);
        }

        for (int block = 0; block < numBlocks; ++block)
        {
            buffer.setSize (2, blockLengthFor (block), false, false, true);
            fillWithNoise (buffer, random);
            const auto before = AllocationCounter::count();

            {
                const AllocationCounter::ScopedCounting counting;
                automate (*plugin, random);

                if (isBypassedByHost (block))
                    plugin->processBlockBypassed (buffer, midi);
                else
                    plugin->processBlock (buffer, midi);
            }

            allocationsInBlock[(size_t) block] = AllocationCounter::count() - before;
            playHead.advance (buffer.getNumSamples());
        }
    }));

    plugin->setPlayHead (nullptr);

    int total = 0, blocksThatAllocated = 0, first = -1;

    for (int block = 0; block < numBlocks; ++block)
    {
        total += allocationsInBlock[(size_t) block];

        if (allocationsInBlock[(size_t) block] > 0 && blocksThatAllocated++ == 0)
            first = block;
    }

    EXPECT_EQ (total, 0) << "in " << blocksThatAllocated << " of " << numBlocks << " blocks, the first of them block "
                         << first << (first >= 0 && isBypassedByHost (first) ? " (bypassed by the host)" : "");
}

// A count of zero means something only if the counter sees the plug-in: an
// allocation on the audio thread counts, and so do those the bundle makes.
TEST (RealtimeInHost, TheAllocationCountSeesThePluginsOwnAllocations)
{
    auto plugin = loadPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    auto* component = componentOf (*plugin);
    ASSERT_NE (component, nullptr);

    int ownAllocations = 0, pluginAllocations = 0;
    DiscardingStream stream;

    EXPECT_TRUE (runOnAudioThread ([&]
    {
        AllocationCounter::reset();

        {
            const AllocationCounter::ScopedCounting counting;
            void* volatile block = std::malloc (16);
            std::free (block);
        }

        ownAllocations = AllocationCounter::count();
        AllocationCounter::reset();

        {
            const AllocationCounter::ScopedCounting counting;
            component->getState (&stream);
        }

        pluginAllocations = AllocationCounter::count();
    }));

    EXPECT_EQ (ownAllocations, 1);
    EXPECT_GT (stream.bytesWritten, 0) << "the plug-in wrote no state";
    EXPECT_GT (pluginAllocations, 0) << "the plug-in's state save allocates, yet none was counted";
}
