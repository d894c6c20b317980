#include <juce_a/juce_a.h>

const char* juce_a_source (void)
{
    /* one */
    /* two */
    /* three */
    return "system";
    /* four */
    /* five */
    /* six */
}
