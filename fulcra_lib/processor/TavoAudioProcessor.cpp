namespace fulcra
{

TavoAudioProcessor::TavoAudioProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      state (*this)
{
    state.lookAndFeel = std::make_unique<FulcraDefaultLookAndFeel>();
    state.supportFolder = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                              .getChildFile ("Application Support")
                              .getChildFile ("FulcraVST");
    uiWidth = 0;
    uiHeight = 0;
    state.listeners.addIfNotAlreadyThere (this);
}

TavoAudioProcessor::~TavoAudioProcessor()
{
    state.listeners.removeAllInstancesOf (this);
}

const juce::String TavoAudioProcessor::getName() const { return JucePlugin_Name; }
double TavoAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TavoAudioProcessor::acceptsMidi() const { return false; }
bool TavoAudioProcessor::producesMidi() const { return false; }
bool TavoAudioProcessor::hasEditor() const { return true; }
int TavoAudioProcessor::getNumPrograms() { return 1; }
int TavoAudioProcessor::getCurrentProgram() { return 0; }
void TavoAudioProcessor::setCurrentProgram (int) {}
const juce::String TavoAudioProcessor::getProgramName (int) { return state.presetName; }
void TavoAudioProcessor::changeProgramName (int, const juce::String&) {}

void TavoAudioProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void TavoAudioProcessor::setStateInformation (const void*, int)
{
}

const juce::String TavoAudioProcessor::getInputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
const juce::String TavoAudioProcessor::getOutputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
bool TavoAudioProcessor::isInputChannelStereoPair (int) const { return true; }
bool TavoAudioProcessor::isOutputChannelStereoPair (int) const { return true; }
bool TavoAudioProcessor::silenceInProducesSilenceOut() const { return false; }

void TavoAudioProcessor::presetLoaded() {}

float TavoAudioProcessor::LoadingOldParameterValueFromPreset (juce::String, float value)
{
    return value;
}

} // namespace fulcra
