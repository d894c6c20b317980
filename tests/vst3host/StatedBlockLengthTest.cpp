#include <gtest/gtest.h>

#include "PlainVst3Host.h"

#include <climits>

// What a host states as a block's length is not to be trusted: a negative count
// would make the wrapper's channel copies run over most of memory.
namespace
{

using plain_vst3::Instance;
using plain_vst3::Module;

TEST (StatedBlockLength, ANegativeCountIsRefusedAndProcessingCarriesOn)
{
    const Module module (TARDIGO_VST3_BUNDLE);
    ASSERT_TRUE (module.isLoaded()) << module.getError();

    Instance instance (module);
    ASSERT_TRUE (instance.isValid()) << instance.getError();
    ASSERT_TRUE (instance.start()) << instance.getError();

    for (const int numSamples : { -1, -512, INT_MIN })
    {
        SCOPED_TRACE (numSamples);
        EXPECT_EQ (instance.processBlockStating (numSamples), Steinberg::kInvalidArgument);
    }

    EXPECT_TRUE (instance.processBlocks (2)) << instance.getError();
}

} // namespace
