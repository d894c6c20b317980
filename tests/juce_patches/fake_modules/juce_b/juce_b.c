#include <juce_b/juce_b.h>

const char* juce_b_source (void)
{
    /* one */
    /* two */
    /* three */
    return "system";
    /* four */
    /* five */
    /* six */
}
