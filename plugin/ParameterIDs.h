#pragma once

#include <juce_core/juce_core.h>

// Identifiers shared by the processor, the editor and the panel.
static const juce::String TIME_ON { "timeOn" };
static const juce::String MIX { "mix" };
static const juce::String LOOP { "loop" };
