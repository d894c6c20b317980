namespace fulcra
{

void processor_detail::MessageThreadHold::holdMessageThread()
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        lock.emplace();
}

TavoAudioProcessor::TavoAudioProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      state (*this)
{
    state.lookAndFeel = std::make_unique<FulcraDefaultLookAndFeel>();
    state.supportFolder = getDefaultSupportFolder();
    uiWidth = 0;
    uiHeight = 0;
    state.listeners.addIfNotAlreadyThere (this);
}

TavoAudioProcessor::~TavoAudioProcessor()
{
    state.controlUpdates.stop();
    holdMessageThread();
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

void TavoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> element;

    {
        const juce::ScopedLock sl (stateLock);
        storeEditorSizeInState();
        element = state.convertStateToXml();
    }

    HostStateBlock::write (*element, destData);
}

void TavoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Checking and parsing a large or hostile block takes long, and the host's audio
    // waits for the callback lock, so the lock covers only the apply.
    const auto element = HostStateBlock::read (data, sizeInBytes);

    // A rejected block leaves the remembered size alone, like the rest of the state.
    if (element == nullptr || ! element->getTagName().equalsIgnoreCase ("PluginState"))
        return;

    applyRestoredState (*element);

    const auto loadedSize = readEditorSize (*element);
    uiWidth = loadedSize.width;
    uiHeight = loadedSize.height;
}

void TavoAudioProcessor::applyRestoredState (juce::XmlElement& element)
{
    // The callback lock comes first. While a save holds the state, the restore waits
    // for it without the callback lock, so that audio never waits behind a save.
    for (;;)
    {
        {
            const juce::ScopedLock sl (state.processor->getCallbackLock());
            const juce::ScopedTryLock noSaveRunning (stateLock);

            if (noSaveRunning.isLocked())
            {
                registerEditorSizeValues (element);
                state.updateStateFromXML (&element);
                return;
            }
        }

        const juce::ScopedLock waitForTheSave (stateLock);
    }
}

void TavoAudioProcessor::storeEditorSizeInState()
{
    // Once registered, the values follow the size even back to 0, so a save never
    // carries a size older than the processor's own.
    if (uiWidth <= 0 && state.findStringParameter (uiWidthName) == nullptr)
        return;

    setStringValue (uiWidthName, juce::String (uiWidth));
    setStringValue (uiHeightName, juce::String (uiHeight));
}

void TavoAudioProcessor::setStringValue (const juce::String& name, const juce::String& value)
{
    if (auto* existing = state.findStringParameter (name))
        existing->value = value;
    else
        state.addStringParameter (name, value);
}

void TavoAudioProcessor::registerEditorSizeValues (const juce::XmlElement& element)
{
    for (const auto* name : { uiWidthName, uiHeightName })
        if (element.hasAttribute (name) && state.findStringParameter (name) == nullptr)
            state.addStringParameter (name, element.getStringAttribute (name));
}

TavoAudioProcessor::EditorSize TavoAudioProcessor::readEditorSize (const juce::XmlElement& element)
{
    return { StateText::readInteger (element.getStringAttribute (uiWidthName)),
             StateText::readInteger (element.getStringAttribute (uiHeightName)) };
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
