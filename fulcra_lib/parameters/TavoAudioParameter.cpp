namespace fulcra
{

namespace parameter_detail
{
    // Halves go to the even neighbour (the default floating-point rounding mode).
    int roundHalfToEven (double v) { return (int) std::nearbyint (v); }

    // Two decimals, halves away from zero, no exponent.
    juce::String formatTwoDecimals (double v)
    {
        const auto hundredths = std::llround (v * 100.0);
        const auto magnitude = hundredths < 0 ? -hundredths : hundredths;
        auto fraction = juce::String (magnitude % 100).paddedLeft ('0', 2);
        return (hundredths < 0 ? "-" : "") + juce::String (magnitude / 100) + "." + fraction;
    }

    // Where components may be used: the message thread, or a thread holding its lock.
    // Asks no lock itself, so the audio thread may call it.
    bool isOnMessageThread() { return juce::MessageManager::existsAndIsLockedByCurrentThread(); }
}

TavoAudioParameter::TavoAudioParameter (const juce::String& paramIDToUse, juce::String nameToUse,
                                        float defaultToUse, float maximum, float interval)
    : paramID (paramIDToUse),
      name (std::move (nameToUse)),
      range (0.0f, maximum, interval, 1.0f, false)
{
    defaultValue = range.convertTo0to1 (defaultToUse);
    normalisedValue = (double) defaultValue;
    value = (double) defaultValue;
    value.addListener (this);
    callbacks.ensureStorageAllocated (reservedCallbacks);
}

TavoAudioParameter::~TavoAudioParameter()
{
    cancelPendingUpdate();
    value.removeListener (this);
    popupDisplay.reset();
}

//==============================================================================
float TavoAudioParameter::getValue() const
{
    return (float) normalisedValue.load();
}

void TavoAudioParameter::setValue (float newValue)
{
    // A host may send NaN or an infinity; either would reach the engine and the texts.
    if (! std::isfinite (newValue))
        return;

    if (std::abs ((double) newValue - normalisedValue.load()) < std::numeric_limits<double>::epsilon())
        return;

    updatingControls = true;
    normalisedValue = (double) newValue;
    const auto onMessageThread = parameter_detail::isOnMessageThread();

    if (onMessageThread)
        value = (double) newValue;

    for (int i = 0; i < callbacks.size(); ++i)
    {
        auto callback = callbacks.getReference (i);

        if (callback)
            callback (getRangedValue());
    }

    if (! onMessageThread)
        handOffChangeMadeElsewhere();
    else if (notifyControls)
        triggerAsyncUpdate();
}

void TavoAudioParameter::handOffChangeMadeElsewhere() noexcept
{
    // Posting a message takes the queue's lock and may grow its storage, which the
    // audio thread must not do: the hand-off posts for it.
    if (notifyControls)
        controlUpdateRequested = true;

    valueChangedElsewhere = true;

    if (controlUpdateHandOff != nullptr)
        controlUpdateHandOff->request();
}

void TavoAudioParameter::takeChangesMadeElsewhere()
{
    if (valueChangedElsewhere.exchange (false))
        value = normalisedValue.load();

    if (controlUpdateRequested.exchange (false))
        triggerAsyncUpdate();
}

bool TavoAudioParameter::isPrimarySliderDisabled() const
{
    if (parameter_detail::isOnMessageThread())
        return slider != nullptr && ! slider->isEnabled();

    return primarySliderEnablement.isDisabled();
}

float TavoAudioParameter::getDefaultValue() const { return defaultValue; }

juce::String TavoAudioParameter::getName (int) const { return name; }

juce::String TavoAudioParameter::getLabel() const { return {}; }

juce::String TavoAudioParameter::getText (float, int maximumStringLength) const
{
    if (isPrimarySliderDisabled())
        return "Disabled";

    if (parameterType != nullptr)
        return parameterType->getText (getValue(), maximumStringLength);

    // The box's text is the label of the id value, which only the message thread may read;
    // elsewhere the choice label or the number below stands in for it.
    if (comboBox != nullptr && parameter_detail::isOnMessageThread())
        return comboBox->getText();

    if (hasChoices)
    {
        const auto index = parameter_detail::roundHalfToEven (getRangedValue());
        return juce::isPositiveAndBelow (index, choices.size()) ? choices[index] : juce::String();
    }

    return parameter_detail::formatTwoDecimals (getRangedValue());
}

float TavoAudioParameter::getValueForText (const juce::String& text) const
{
    auto chars = text.getCharPointer();
    return (float) juce::CharacterFunctions::readDoubleValue (chars);
}

float TavoAudioParameter::getRangedValue() const
{
    if (parameterType != nullptr)
        return parameterType->getRangedValue();

    return range.convertFrom0to1 (getValue());
}

//==============================================================================
void TavoAudioParameter::handleAsyncUpdate()
{
    updatingControls = true;
    notifyListeners();
    refreshControls (slider, button, comboBox);
    refreshControls (linkedSlider, linkedButton, linkedComboBox);
    updatingControls = false;
}

void TavoAudioParameter::notifyListeners()
{
    callListenersLastFirst (listeners, [this] (Listener& l) { l.parameterChanged (*this); });
}

void TavoAudioParameter::refreshControls (juce::Slider* s, juce::Button* b, juce::ComboBox* box)
{
    if (s != nullptr)
        s->setValue (getRangedValue(), juce::dontSendNotification);
    else if (b != nullptr)
        b->setToggleState (getRangedValue() != 0.0f, juce::sendNotification);
    else if (box != nullptr)
        box->setSelectedId (getIdValue(), juce::sendNotification);
}

float TavoAudioParameter::normalise (double rangedValue) const
{
    return range.convertTo0to1 ((float) rangedValue);
}

int TavoAudioParameter::getIdValue() const
{
    return parameter_detail::roundHalfToEven (getRangedValue()) + (comboIdOffset ? 1 : 0);
}

//==============================================================================
void TavoAudioParameter::sliderDragStarted (juce::Slider*) { beginChangeGesture(); }
void TavoAudioParameter::sliderDragEnded (juce::Slider*) { endChangeGesture(); }

void TavoAudioParameter::sliderValueChanged (juce::Slider* s)
{
    if (updatingControls)
    {
        // A host change is waiting to reach the controls: the update puts this slider back.
        triggerAsyncUpdate();
        updatingControls = false;
        return;
    }

    setValueNotifyingHost (normalise (s->getValue()));

    if (popupDisplay != nullptr)
    {
        popupDisplay->setText (getDisplayText());
        placePopupDisplay();
    }

    triggerAsyncUpdate();
    updatingControls = false;
}

void TavoAudioParameter::buttonStateChanged (juce::Button*) {}

void TavoAudioParameter::buttonClicked (juce::Button* b)
{
    if (updatingControls)
    {
        updatingControls = false;
        return;
    }

    beginChangeGesture();
    setValueNotifyingHost (normalise (b->getToggleState() ? 1.0 : 0.0));
    endChangeGesture();
    updatingControls = false;
}

void TavoAudioParameter::comboBoxChanged (juce::ComboBox* box)
{
    if (updatingControls)
    {
        updatingControls = false;
        return;
    }

    beginChangeGesture();
    setValueNotifyingHost (normalise (box->getSelectedId() - (comboIdOffset ? 1 : 0)));
    endChangeGesture();
    updatingControls = false;
}

void TavoAudioParameter::valueChanged (juce::Value&) {}

//==============================================================================
void TavoAudioParameter::mouseEnter (const juce::MouseEvent& e)
{
    auto* target = dynamic_cast<juce::Slider*> (e.eventComponent);

    if (target == nullptr || (target != slider && target != linkedSlider))
        return;

    popupDisplay = std::make_unique<PopupDisplayComponent> (*target);
    popupDisplay->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    popupDisplay->setVisible (true);
    popupDisplay->setText (getDisplayText());
    placePopupDisplay();
}

void TavoAudioParameter::mouseExit (const juce::MouseEvent&)
{
    if (slider != nullptr && popupDisplay != nullptr)
        popupDisplay.reset();
}

void TavoAudioParameter::placePopupDisplay()
{
    popupDisplay->setPosition (&popupDisplay->target, popupDistanceFromSlider);
    popupDisplay->repaint();
}

void TavoAudioParameter::mouseDown (const juce::MouseEvent& e)
{
    // JUCE counts a Ctrl-click as a popup click on macOS only; the menu opens for it everywhere.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        if (contextMenuEnabled)
            showPopupMenu (e);

        return;
    }

    if (e.getNumberOfClicks() == 2)
        resetSlidersToDefault();
}

void TavoAudioParameter::resetSlidersToDefault()
{
    const auto rangedDefault = range.convertFrom0to1 (defaultValue);

    if (slider != nullptr)
        slider->setValue (rangedDefault, juce::sendNotificationAsync);

    if (linkedSlider != nullptr)
        linkedSlider->setValue (rangedDefault, juce::dontSendNotification);
}

//==============================================================================
void TavoAudioParameter::bind (juce::Slider* s)
{
    notifyControls = true;
    slider = s;
    s->addListener (this);
    s->setName (name);
    s->addMouseListener (this, false);
    s->setRange (range.start, range.end, range.interval);
    s->setSkewFactor (range.skew, false);
    s->setValue (getRangedValue(), juce::dontSendNotification);
    primarySliderEnablement.watch (s);
}

void TavoAudioParameter::bind (juce::Button* b)
{
    notifyControls = true;
    button = b;
    b->setName (name);
    b->addMouseListener (this, false);
    b->setToggleState (normalisedValue.load() != 0.0, juce::sendNotification);
    // Listening only now keeps this first toggle from reaching buttonClicked.
    b->addListener (this);
}

void TavoAudioParameter::bind (juce::ComboBox* box, bool notify)
{
    notifyControls = notify;
    comboBox = box;
    box->setName (name);

    if (notify)
    {
        box->addMouseListener (this, false);
        box->setSelectedId (getIdValue(), juce::sendNotification);
    }

    box->addListener (this);
}

void TavoAudioParameter::bindLinked (juce::ComboBox* box)
{
    linkedComboBox = box;
    box->setName (name);
    box->addMouseListener (this, false);
    box->setSelectedId (getIdValue(), juce::sendNotification);
    box->addListener (this);
}

void TavoAudioParameter::unbindControls()
{
    auto detach = [this] (auto*& control)
    {
        if (control == nullptr)
            return;

        control->removeListener (this);
        control->removeMouseListener (this);
        control = nullptr;
    };

    detach (slider);
    detach (linkedSlider);
    detach (button);
    detach (linkedButton);
    detach (comboBox);
    detach (linkedComboBox);
    primarySliderEnablement.watch (nullptr);

    // The bubble refers to its slider, which may be deleted right after this.
    popupDisplay.reset();
}

juce::String TavoAudioParameter::getDisplayText() const
{
    return getName (std::numeric_limits<int>::max()) + ": "
         + (comboBox != nullptr ? comboBox->getText() : getText (getRangedValue(), 2));
}

//==============================================================================
juce::String MixParameter::getText (float, int) const
{
    // Clamped as the ranged value is, so a stored value outside 0..1 reads as its effect.
    const auto wet = parameter_detail::roundHalfToEven (juce::jlimit (0.0f, 1.0f, getValue()) * 100.0f);
    return juce::String (100 - wet) + "/" + juce::String (wet);
}

juce::String OnOffParameter::getText (float, int) const
{
    return getValue() != 0.0f ? "On" : "Off";
}

} // namespace fulcra
