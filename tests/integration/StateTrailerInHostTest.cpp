#include "HostFixture.h"
#include "TestHelpers.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <time.h>

using namespace host_testing;

namespace
{
    // The framework's VST3 wrapper appends its own data behind the plug-in's
    // block: a zero of 8 bytes, its private data, the private data's size in
    // 8 bytes (little-endian) and this identifier, at the very end.
    constexpr const char* trailerIdentifier = "JUCEPrivateData";
    constexpr size_t sizeFieldBytes = 8;

    using Settings = std::map<juce::String, float>;

    // The saved ones differ from the defaults, and the two from each other, in every parameter.
    const Settings savedSettings { { "Tardigo", 0.0f }, { "Dry/Wet", 0.7f }, { "Loop Time", 0.25f } };
    const Settings otherSettings { { "Tardigo", 1.0f }, { "Dry/Wet", 0.2f }, { "Loop Time", 1.0f } };

    void applySettings (juce::AudioPluginInstance& plugin, const Settings& settings)
    {
        for (const auto& [name, value] : settings)
        {
            auto* parameter = findParameterNamed (plugin, name);
            ASSERT_NE (parameter, nullptr) << name;
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (value);
            parameter->endChangeGesture();
        }

        pumpMessages();
    }

    Settings currentSettings (juce::AudioPluginInstance& plugin)
    {
        Settings settings;

        for (const auto& entry : savedSettings)
            if (auto* parameter = findParameterNamed (plugin, entry.first))
                settings[entry.first] = parameter->getValue();

        return settings;
    }

    ::testing::AssertionResult haveSettings (juce::AudioPluginInstance& plugin, const Settings& expected)
    {
        for (const auto& [name, value] : currentSettings (plugin))
            if (std::abs (value - expected.at (name)) > 1.0e-6f)
                return ::testing::AssertionFailure() << name << " is " << value << " instead of " << expected.at (name);

        return ::testing::AssertionSuccess();
    }

    /** The host's project entry for the plug-in: its XML with the component's
        block (plug-in state and trailer) as base64 text of "IComponent". */
    struct HostState
    {
        explicit HostState (juce::AudioPluginInstance& plugin)
        {
            juce::MemoryBlock block;
            plugin.getStateInformation (block);
            xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        }

        juce::MemoryBlock getComponentBlock() const
        {
            juce::MemoryBlock block;

            if (auto* component = xml->getChildByName ("IComponent"))
                block.fromBase64Encoding (component->getAllSubText());

            return block;
        }

        void setComponentBlock (const juce::MemoryBlock& block)
        {
            auto* component = xml->getChildByName ("IComponent");
            component->deleteAllTextElements();
            component->addTextElement (block.toBase64Encoding());
        }

        /** The whole project entry, as the host hands it to setStateInformation. */
        juce::MemoryBlock getHostBlock() const
        {
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
            return block;
        }

        void restoreInto (juce::AudioPluginInstance& plugin) const
        {
            const auto block = getHostBlock();
            plugin.setStateInformation (block.getData(), (int) block.getSize());
            pumpMessages();
        }

        std::unique_ptr<juce::XmlElement> xml;
    };

    size_t sizeFieldOffset (const juce::MemoryBlock& componentBlock)
    {
        return componentBlock.getSize() - std::strlen (trailerIdentifier) - sizeFieldBytes;
    }

    juce::uint64 readSizeField (const juce::MemoryBlock& componentBlock)
    {
        return juce::ByteOrder::littleEndianInt64 (componentBlock.begin() + sizeFieldOffset (componentBlock));
    }

    void writeSizeField (juce::MemoryBlock& componentBlock, juce::uint64 value)
    {
        juce::uint8 bytes[sizeFieldBytes];

        for (size_t i = 0; i < sizeFieldBytes; ++i)
            bytes[i] = (juce::uint8) (value >> (8 * i));

        componentBlock.copyFrom (bytes, sizeFieldOffset (componentBlock), sizeFieldBytes);
    }

    struct DamagedSize
    {
        const char* name;
        /** The value written into the size field, given the block's length and the true size. */
        std::function<juce::uint64 (juce::uint64 blockLength, juce::uint64 trueSize)> value;
        /** Whether the plug-in's state still arrives whole; otherwise it stays as it was. */
        bool stateApplied;
    };

    // The largest size for which the private data and the zero in front of it
    // still fit in front of the size field.
    juce::uint64 largestFittingSize (juce::uint64 blockLength)
    {
        return blockLength - std::strlen (trailerIdentifier) - 2 * sizeFieldBytes;
    }

    const DamagedSize damagedSizes[] {
        { "TwoToThe31", [] (auto, auto) { return juce::uint64 (1) << 31; }, true },
        { "BlockLengthPlusOne", [] (auto length, auto) { return length + 1; }, true },
        { "TwoToThe63", [] (auto, auto) { return juce::uint64 (1) << 63; }, true },
        { "AllOnes", [] (auto, auto) { return ~juce::uint64 (0); }, true },
        { "OneBeyondTheLargestThatFits", [] (auto length, auto) { return largestFittingSize (length) + 1; }, true },
        // Values that fit but are wrong: the wrapper reads the wrong bytes as its
        // data and cuts the plug-in's block at the wrong place.
        { "Zero", [] (auto, auto) { return juce::uint64 (0); }, true },
        { "OneTooSmall", [] (auto, auto trueSize) { return trueSize - 1; }, true },
        { "LargestThatFits", [] (auto length, auto) { return largestFittingSize (length); }, false },
    };

    void PrintTo (const DamagedSize& size, std::ostream* out) { *out << size.name; }

    class DamagedTrailerTest : public ::testing::TestWithParam<DamagedSize> {};

    std::string nameOf (const ::testing::TestParamInfo<DamagedSize>& info) { return info.param.name; }

    /** A restore, damaged or not, leaves the plug-in processing: stopped, it passes the audio. */
    void expectStillProcesses (juce::AudioPluginInstance& plugin)
    {
        TestPlayHead stopped;
        stopped.setPlaying (120.0, 4, 4, 0);
        stopped.setStopped();
        plugin.setPlayHead (&stopped);
        EXPECT_TRUE (passesNoiseThroughDelayedByItsLatency (plugin, 512, 4, 11)) << "the plug-in no longer processes";
        plugin.setPlayHead (nullptr);
    }
}

// A project whose bytes at the end of the plug-in's state were damaged loads
// without taking the host down, into a fresh instance and into a configured one.
TEST_P (DamagedTrailerTest, RestoresWithoutCrashingAndKeepsProcessing)
{
    auto original = loadPlugin();
    ASSERT_NE (original, nullptr);
    applySettings (*original, savedSettings);

    HostState project (*original);
    ASSERT_NE (project.xml, nullptr);
    auto block = project.getComponentBlock();
    const auto blockLength = (juce::uint64) block.getSize();
    ASSERT_GT (blockLength, std::strlen (trailerIdentifier) + 2 * sizeFieldBytes);
    ASSERT_EQ (std::memcmp (block.begin() + blockLength - std::strlen (trailerIdentifier), trailerIdentifier,
                            std::strlen (trailerIdentifier)), 0)
        << "the wrapper no longer ends the block with its identifier";

    const auto trueSize = readSizeField (block);
    ASSERT_GT (trueSize, 0u);
    ASSERT_LE (trueSize, largestFittingSize (blockLength));

    writeSizeField (block, GetParam().value (blockLength, trueSize));
    project.setComponentBlock (block);

    for (const auto* target : { "fresh", "configured" })
    {
        SCOPED_TRACE (target);
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        if (juce::String (target) == "configured")
            applySettings (*plugin, otherSettings);

        const auto before = currentSettings (*plugin);
        project.restoreInto (*plugin);

        EXPECT_TRUE (haveSettings (*plugin, GetParam().stateApplied ? savedSettings : before));

        expectStillProcesses (*plugin);
    }
}

INSTANTIATE_TEST_SUITE_P (StateInHost, DamagedTrailerTest, ::testing::ValuesIn (damagedSizes), nameOf);

//==============================================================================
namespace
{
    /** Where the framework's private data lies in the component's block: behind
        the plug-in's state and the zero of 8 bytes, in front of the size field. */
    size_t privateDataOffset (const juce::MemoryBlock& componentBlock)
    {
        return sizeFieldOffset (componentBlock) - (size_t) readSizeField (componentBlock);
    }

    juce::MemoryBlock privateDataOf (const juce::MemoryBlock& componentBlock)
    {
        return { componentBlock.begin() + privateDataOffset (componentBlock), (size_t) readSizeField (componentBlock) };
    }

    /** The block with its private data replaced, and the size field to match. */
    juce::MemoryBlock withPrivateData (const juce::MemoryBlock& componentBlock, const juce::MemoryBlock& privateData)
    {
        juce::MemoryOutputStream out;
        out.write (componentBlock.getData(), privateDataOffset (componentBlock));
        out << privateData;
        out.writeInt64 ((juce::int64) privateData.getSize());
        out.write (trailerIdentifier, std::strlen (trailerIdentifier));
        return out.getMemoryBlock();
    }

    // Private data in ValueTree's binary form, as ValueTree::writeToStream writes
    // it: the type, the number of properties, each name and var, the number of
    // children, each child.
    constexpr const char* privateDataType = "JUCEPrivateData";
    constexpr int largestCount = std::numeric_limits<int>::max();
    constexpr juce::uint8 arrayMarker = 7;

    /** A chain of trees each holding the next, as deep as asked. */
    juce::MemoryBlock nestedTrees (int depth)
    {
        juce::MemoryOutputStream out;

        for (int level = 0; level < depth; ++level)
        {
            out.writeString (level == 0 ? privateDataType : "a");
            out.writeCompressedInt (0);
            out.writeCompressedInt (level < depth - 1 ? 1 : 0);
        }

        return out.getMemoryBlock();
    }

    /** A tree that claims a number of properties and ends right after the claim. */
    juce::MemoryBlock treeClaimingProperties (int numProperties)
    {
        juce::MemoryOutputStream out;
        out.writeString (privateDataType);
        out.writeCompressedInt (numProperties);
        return out.getMemoryBlock();
    }

    /** A tree whose "Bypass" is an array that claims a number of elements and holds none. */
    juce::MemoryBlock bypassAsArrayOf (int numElements)
    {
        juce::MemoryOutputStream array;
        array.writeCompressedInt (numElements);

        juce::MemoryOutputStream out;
        out.writeString (privateDataType);
        out.writeCompressedInt (1);
        out.writeString ("Bypass");
        out.writeCompressedInt (1 + (int) array.getDataSize());
        out.writeByte ((char) arrayMarker);
        out << array.getMemoryBlock();
        out.writeCompressedInt (0);
        return out.getMemoryBlock();
    }

    double threadCpuSeconds (clockid_t threadClock = CLOCK_THREAD_CPUTIME_ID)
    {
        return testing_helpers::threadCpuMilliseconds (threadClock) / 1000.0;
    }

    /** Measures the CPU time a call takes on the calling thread, and ends the
        whole test binary when a call spends more than the limit: a restore that
        hangs fails within seconds instead of holding the test until CTest's
        limit. CPU time, not wall time, so that a loaded machine does not count. */
    class CpuTimeGuard
    {
    public:
        explicit CpuTimeGuard (double hangLimitSeconds)
            : hangLimit (hangLimitSeconds)
        {
            pthread_getcpuclockid (pthread_self(), &guardedThreadClock);
            watcher = std::thread ([this] { watch(); });
        }

        ~CpuTimeGuard()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                stopping = true;
            }

            wake.notify_all();
            watcher.join();
        }

        /** Runs the call on this thread (the one that made the guard) and returns its CPU seconds. */
        double measure (const juce::String& what, const std::function<void()>& call)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                description = what;
            }

            const auto start = threadCpuSeconds();
            startedAt = start;
            running = true;
            call();
            running = false;
            return threadCpuSeconds() - start;
        }

    private:
        static constexpr auto pollInterval = std::chrono::milliseconds (20);

        void watch()
        {
            std::unique_lock<std::mutex> lock (mutex);

            while (! wake.wait_for (lock, pollInterval, [this] { return stopping; }))
            {
                if (running && threadCpuSeconds (guardedThreadClock) - startedAt > hangLimit)
                {
                    std::fprintf (stderr, "\n%s: over %.0f s of CPU time and still running; ending the test binary\n",
                                  description.toRawUTF8(), hangLimit);
                    std::fflush (stderr);
                    std::abort();
                }
            }
        }

        const double hangLimit;
        clockid_t guardedThreadClock {};
        std::atomic<bool> running { false };
        std::atomic<double> startedAt { 0.0 };
        std::mutex mutex;
        std::condition_variable wake;
        bool stopping = false;
        juce::String description;
        std::thread watcher;
    };

    // A restore must take well under this; JUCE's own private data restores in
    // microseconds, and the damaged cases took from seconds to forever.
    constexpr double restoreCpuLimitSeconds = 1.0;
    constexpr double hangLimitSeconds = 5.0;

    bool isBypassedByHost (juce::AudioPluginInstance& plugin)
    {
        return plugin.getBypassParameter()->getValue() >= 0.5f;
    }

    void setBypassedByHost (juce::AudioPluginInstance& plugin, bool bypassed)
    {
        auto* bypass = plugin.getBypassParameter();
        bypass->beginChangeGesture();
        bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        bypass->endChangeGesture();
        pumpMessages();
    }

    /** A saved project with the plug-in's saved settings and the host's bypass off. */
    HostState savedProject()
    {
        auto original = loadPlugin();
        applySettings (*original, savedSettings);
        return HostState (*original);
    }

    struct PrivateDataCase
    {
        const char* name;
        /** The private data to store, given the data JUCE wrote (the bypass off). */
        std::function<juce::MemoryBlock (const juce::MemoryBlock& written)> privateData;
        /** Whether the restore reads the bypass from it; otherwise the bypass stays as it was. */
        bool bypassRestored;
    };

    const PrivateDataCase privateDataCases[] {
        { "AsJuceWroteIt", [] (const auto& written) { return written; }, true },
        { "Nests50000Children", [] (const auto&) { return nestedTrees (50000); }, false },
        { "ClaimsTwoToThe31MinusOneProperties", [] (const auto&) { return treeClaimingProperties (largestCount); }, false },
        { "BypassIsAnArrayOf50MillionElements", [] (const auto&) { return bypassAsArrayOf (50000000); }, false },
        { "BypassIsAnArrayOfTwoToThe31MinusOneElements", [] (const auto&) { return bypassAsArrayOf (largestCount); }, false },
    };

    void PrintTo (const PrivateDataCase& c, std::ostream* out) { *out << c.name; }

    class PrivateDataTest : public ::testing::TestWithParam<PrivateDataCase> {};

    std::string privateDataCaseName (const ::testing::TestParamInfo<PrivateDataCase>& info) { return info.param.name; }
}

// The framework's private data is read only when it is small and well-formed:
// damaged data leaves the host's bypass as it was, quickly and without a crash,
// and the plug-in's own state is restored either way.
TEST_P (PrivateDataTest, RestoresTheBypassOnlyFromSoundDataAndThePluginsStateAlways)
{
    auto project = savedProject();
    ASSERT_NE (project.xml, nullptr);
    const auto block = project.getComponentBlock();
    project.setComponentBlock (withPrivateData (block, GetParam().privateData (privateDataOf (block))));
    const auto hostBlock = project.getHostBlock();

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    applySettings (*plugin, otherSettings);
    setBypassedByHost (*plugin, true);

    CpuTimeGuard guard (hangLimitSeconds);
    const auto cpuSeconds = guard.measure (GetParam().name, [&]
    {
        plugin->setStateInformation (hostBlock.getData(), (int) hostBlock.getSize());
    });
    pumpMessages();

    EXPECT_LT (cpuSeconds, restoreCpuLimitSeconds);
    EXPECT_TRUE (haveSettings (*plugin, savedSettings));
    EXPECT_EQ (isBypassedByHost (*plugin), ! GetParam().bypassRestored);

    expectStillProcesses (*plugin);
}

INSTANTIATE_TEST_SUITE_P (StateInHost, PrivateDataTest, ::testing::ValuesIn (privateDataCases), privateDataCaseName);

namespace
{
    /** JUCE's private data with a few of its bytes damaged: overwritten with
        random or boundary values, a count made huge, bytes cut out, put in, or
        cut off the end. */
    juce::MemoryBlock mutated (const juce::MemoryBlock& original, juce::Random& random)
    {
        static const juce::uint8 boundaryBytes[] { 0x00, 0x01, 0x04, 0x05, 0x07, 0x08, 0x7f, 0x80, 0x84, 0xff };
        static const juce::uint8 hugeCount[] { 0x04, 0xff, 0xff, 0xff, 0x7f };

        juce::MemoryBlock bytes (original);
        const auto numMutations = 1 + random.nextInt (4);

        for (int i = 0; i < numMutations; ++i)
        {
            const auto size = (int) bytes.getSize();
            const auto at = size > 0 ? random.nextInt (size) : 0;

            switch (random.nextInt (6))
            {
                case 0: if (size > 0) bytes[at] = (char) random.nextInt (256); break;
                case 1: if (size > 0) bytes[at] = (char) boundaryBytes[random.nextInt ((int) std::size (boundaryBytes))]; break;
                case 2: bytes.removeSection ((size_t) at, (size_t) juce::jmin (size - at, (int) sizeof (hugeCount)));
                        bytes.insert (hugeCount, sizeof (hugeCount), (size_t) at); break;
                case 3: bytes.removeSection ((size_t) at, (size_t) (1 + random.nextInt (4))); break;
                case 4: { const char inserted = (char) random.nextInt (256); bytes.insert (&inserted, 1, (size_t) at); break; }
                default: bytes.setSize ((size_t) at); break;
            }
        }

        return bytes;
    }

    constexpr int numMutations = 2000;
    constexpr int roundsBetweenMessageDeliveries = 100;
}

// Whatever the damage to the private data, a restore neither crashes nor takes
// long, and the plug-in's own state still arrives.
TEST (StateInHost, DamagedPrivateDataRestoresQuicklyWithoutACrash)
{
    auto project = savedProject();
    ASSERT_NE (project.xml, nullptr);
    const auto block = project.getComponentBlock();
    const auto written = privateDataOf (block);

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    applySettings (*plugin, otherSettings);
    juce::Random random (1106);
    CpuTimeGuard guard (hangLimitSeconds);

    for (int round = 0; round < numMutations; ++round)
    {
        const auto damaged = mutated (written, random);
        project.setComponentBlock (withPrivateData (block, damaged));
        const auto hostBlock = project.getHostBlock();
        const auto what = "mutation " + juce::String (round) + ", private data "
                        + juce::String::toHexString (damaged.getData(), (int) damaged.getSize());

        const auto cpuSeconds = guard.measure (what, [&]
        {
            plugin->setStateInformation (hostBlock.getData(), (int) hostBlock.getSize());
        });

        // What the restores post for the host's side is delivered now and then.
        if (round % roundsBetweenMessageDeliveries == 0)
            ASSERT_TRUE (waitUntilMessagesAreDelivered()) << what;

        ASSERT_LT (cpuSeconds, restoreCpuLimitSeconds) << what;
        ASSERT_TRUE (haveSettings (*plugin, savedSettings)) << what;
    }
}
