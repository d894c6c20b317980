/*
 * Declares the module's functions; the macro reports which header copy was included.
 */
#pragma once

#define JUCE_A_HEADER "system"

const char* juce_a_source (void);
const char* juce_a_utils_source (void);
