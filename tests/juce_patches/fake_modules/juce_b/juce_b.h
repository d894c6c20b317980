/*
 * Declares the module's function; the macro reports which header copy was included.
 */
#pragma once

#define JUCE_B_HEADER "system"

const char* juce_b_source (void);
