/*
 BEGIN_JUCE_MODULE_DECLARATION

  ID:               fulcra_lib
  vendor:           Quillon Audio
  version:          1.0.3
  name:             fulcra plug-in library
  description:      Processor base, parameters, plug-in state, widgets and look-and-feel.
  license:          Proprietary
  minimumCppStandard: 17

  dependencies:     juce_audio_processors, juce_dsp, juce_gui_basics

 END_JUCE_MODULE_DECLARATION
*/

#pragma once
#define FULCRA_LIB_H_INCLUDED

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

#include "processor/Identifiers.h"
#include "processor/SupportFolder.h"
#include "state/ListenerCalls.h"
#include "processor/BPMAndTimeSignature.h"
#include "parameters/ParameterType.h"
#include "parameters/EnablementMirror.h"
#include "parameters/TavoAudioParameter.h"
#include "parameters/ControlUpdateHandOff.h"
#include "gui/FulcraDefaultLookAndFeel.h"
#include "gui/PopupDisplayComponent.h"
#include "state/StateText.h"
#include "state/StringParameter.h"
#include "state/FloatArrayParameter.h"
#include "state/FloatArrayGroup.h"
#include "state/StateRecords.h"
#include "state/BreakpointShape.h"
#include "state/XmlSafetyCheck.h"
#include "state/HostStateBlock.h"
#include "state/SequencerSteps.h"
#include "state/ModulationMatrixState.h"
#include "state/PluginState.h"
#include "processor/TavoAudioProcessor.h"
#include "parameters/ParameterContextMenu.h"
#include "gui/DragComponent.h"
#include "gui/Knob.h"
#include "gui/ImageToggleButton.h"
#include "gui/RegularFileInputStream.h"
#include "gui/SkinImageLoader.h"
#include "gui/TavoAudioProcessorEditor.h"
