// The library's one translation unit: compiled inside each target that links
// fulcra_lib, so it shares that target's JUCE configuration.
#include "fulcra_lib.h"

#include "processor/BPMAndTimeSignature.cpp"
#include "parameters/TavoAudioParameter.cpp"
#include "parameters/ParameterContextMenu.cpp"
#include "gui/FulcraDefaultLookAndFeel.cpp"
#include "gui/PopupDisplayComponent.cpp"
#include "state/SequencerSteps.cpp"
#include "state/PluginState.cpp"
#include "processor/TavoAudioProcessor.cpp"
#include "gui/Knob.cpp"
#include "gui/ImageToggleButton.cpp"
#include "gui/TavoAudioProcessorEditor.cpp"
