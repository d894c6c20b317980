#include <stdio.h>

#include <juce_a/juce_a.h>
#include <juce_b/juce_b.h>

/* Which copy of each module file the program was built from. */
int main (void)
{
    printf ("juce_a.h: %s\n", JUCE_A_HEADER);
    printf ("juce_a.c: %s\n", juce_a_source());
    printf ("juce_a_utils.c: %s\n", juce_a_utils_source());
    printf ("juce_b.h: %s\n", JUCE_B_HEADER);
    printf ("juce_b.c: %s\n", juce_b_source());
    return 0;
}
