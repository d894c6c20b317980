#include <gtest/gtest.h>

#include "PlainVst3Host.h"

#include <cmath>
#include <memory>
#include <thread>

// Releases instances of the built bundle in every order a host may choose, on a
// host thread that is not the plug-in's message thread, while that thread keeps
// running for an instance that stays loaded, as when a user removes one instance
// from a project that holds others. Meant above all for ThreadSanitizer, which
// reports any part of the plug-in torn down while its message thread still uses it;
// elsewhere it checks that nothing crashes or stalls.
namespace
{

using plain_vst3::Instance;
using plain_vst3::Module;
using plain_vst3::ParamID;
using ReleaseOrder = Instance::ReleaseOrder;

// Each round leaves the message thread work that races the teardown: the
// parameter changes of the blocks, of the state restore and of the controller,
// last of all in the gap. An unguarded teardown shows under ThreadSanitizer within
// the first rounds, which it runs some thirty times slower (the record buffers are
// cleared on every activation).
#if defined (__SANITIZE_THREAD__)
constexpr int rounds = 20;
#else
constexpr int rounds = 50;
#endif
constexpr int blocksPerRound = 4;

double automatedValue (ParamID id, int block)
{
    return std::fmod (0.37 * (block + 1) + 0.11 * (id % 7), 1.0);
}

/** As the host's side of an editor sets them: through the controller. */
void setEveryParameter (Instance& instance, const std::vector<ParamID>& ids, double value)
{
    for (auto id : ids)
        instance.setParameter (id, value);
}

/** One instance's life on a host thread of its own: processing with automation, a
    state restore, changes through the controller, changes in the gap between the
    two releases, and changes after the controller's terminate, which must be refused. */
void liveAndReleaseOnAHostThread (const Module& module, ReleaseOrder order)
{
    std::thread host ([&]
    {
        Instance instance (module);
        ASSERT_TRUE (instance.isValid()) << instance.getError();
        ASSERT_TRUE (instance.start()) << instance.getError();
        ASSERT_TRUE (instance.processBlocks (blocksPerRound, automatedValue)) << instance.getError();
        // As a project loads: the controller then asks the host, from the message thread, to restart.
        ASSERT_TRUE (instance.restoreOwnState()) << instance.getError();

        const auto ids = instance.getParameterIds();
        ASSERT_FALSE (ids.empty());
        setEveryParameter (instance, ids, 0.25);

        const auto changeInTheGap = [&] { setEveryParameter (instance, ids, 0.75); };
        const auto changeAfterTerminate = [&]
        {
            for (auto id : ids)
            {
                EXPECT_EQ (instance.setParameter (id, 0.5), Steinberg::kResultFalse);
                EXPECT_EQ (instance.getParameter (id), 0.0);
            }
        };

        instance.release (order, changeInTheGap, changeAfterTerminate);
    });

    host.join();
}

struct TeardownCase
{
    const char* name;
    ReleaseOrder order;
    bool anotherInstanceStaysLoaded;
};

void PrintTo (const TeardownCase& c, std::ostream* os) { *os << c.name; }

class TeardownInAPlainHost : public ::testing::TestWithParam<TeardownCase> {};

TEST_P (TeardownInAPlainHost, ReleasesCleanlyOnAHostThreadRoundAfterRound)
{
    const auto& c = GetParam();
    const Module module (TARDIGO_VST3_BUNDLE);
    ASSERT_TRUE (module.isLoaded()) << module.getError();

    // Keeps JUCE's plug-in message thread running across the rounds.
    std::unique_ptr<Instance> kept;

    if (c.anotherInstanceStaysLoaded)
    {
        kept = std::make_unique<Instance> (module);
        ASSERT_TRUE (kept->isValid()) << kept->getError();
        ASSERT_TRUE (kept->start()) << kept->getError();
    }

    for (int round = 0; round < rounds && ! HasFatalFailure(); ++round)
    {
        SCOPED_TRACE (round);
        liveAndReleaseOnAHostThread (module, c.order);
    }

    // The instance that stayed is untouched by the others' teardown.
    if (kept != nullptr)
        EXPECT_TRUE (kept->processBlocks (blocksPerRound, automatedValue)) << kept->getError();
}

INSTANTIATE_TEST_SUITE_P (Orders, TeardownInAPlainHost, ::testing::Values (
    TeardownCase { "ComponentFirstBesideAnotherInstance", ReleaseOrder::componentFirst, true },
    TeardownCase { "ComponentFirstAlone", ReleaseOrder::componentFirst, false },
    TeardownCase { "ControllerFirstBesideAnotherInstance", ReleaseOrder::controllerFirst, true }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
