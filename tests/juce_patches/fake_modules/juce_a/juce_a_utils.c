/*
 * Reports which copy of this module utility source was compiled.
 */
#include <juce_a/juce_a.h>

const char* juce_a_utils_source (void)
{
    return "system";
}
