namespace fulcra
{

Knob::Knob()
{
    constexpr int defaultSize = 60;

    dragOwner = this;
    isDragSource = false;
    isDropTarget = true;

    setSize (defaultSize, defaultSize);
    setRange (0.0, 1.0, 0.01);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRepaintsOnMouseActivity (true);
    startTimer (timerIntervalMs);
}

Knob::~Knob()
{
    stopTimer();
    filmStrip = {};
    modulationImage = {};
}

//==============================================================================
void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (ignoreMouseDown || e.mods.isPopupMenu())
        return;

    juce::Slider::mouseDown (e);
}

void Knob::paint (juce::Graphics& g)
{
    if (useLookAndFeel)
    {
        juce::Slider::paint (g);
    }
    else
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        drawFilmStripFrame (g);
    }

    if (modulationSource != nullptr)
        drawModulationGlow (g);

    if (! isEnabled())
        drawDisabledDisc (g);
}

int Knob::getFrameIndex()
{
    const auto proportion = valueToProportionOfLength (getValue());
    return (int) ((double) (numFrames - 1) * proportion);
}

void Knob::drawFilmStripFrame (juce::Graphics& g)
{
    // Without frames there is nothing to pick from, and the divisions below need one.
    if (! filmStrip.isValid() || numFrames < 1)
        return;

    const auto frame = getFrameIndex();
    const auto stripWidth = filmStrip.getWidth();
    const auto stripHeight = filmStrip.getHeight();

    if (verticalStrip)
        g.drawImage (filmStrip,
                     stripInset, stripInset, getWidth() - 2 * stripInset, getHeight() - 2 * stripInset,
                     0, frame * stripHeight / numFrames, stripWidth, stripHeight / numFrames);
    else
        g.drawImage (filmStrip,
                     0, 0, getWidth(), getHeight(),
                     frame * stripWidth / numFrames, 0, stripWidth / numFrames, stripHeight);
}

void Knob::drawModulationGlow (juce::Graphics& g)
{
    if (! modulationImage.isValid())
        return;

    const auto colour = findColour (modulationColourId).withRotatedHue (0.05f).brighter (0.1f);
    glow.setGlowProperties ((float) modGlowRadius, colour);
    glow.applyEffect (modulationImage, g, 1.0f, 0.8f);
}

void Knob::drawDisabledDisc (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x7f));
    g.fillEllipse ((float) stripInset, (float) verticalOffset, (float) getWidth(), (float) (getHeight() - verticalOffset));
}

void Knob::resized()
{
    juce::Slider::resized();

    if (getWidth() > 0 && getHeight() > 0)
        modulationImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::NativeImageType());
    else
        modulationImage = {};
}

//==============================================================================
void Knob::timerCallback()
{
    if (modulationSource == nullptr)
        return;

    if (*modulationSource != 0.0f)
    {
        drawModulationToImage();
        repaint();
        wasModulated = true;
    }
    else if (wasModulated)
    {
        drawModulationToImage();
        repaint();
        wasModulated = false;
    }
}

void Knob::drawModulationToImage()
{
    if (! modulationImage.isValid() || modulationSource == nullptr)
        return;

    modulationImage.clear (modulationImage.getBounds(), juce::Colours::transparentWhite);

    const auto radius = juce::jmin (getWidth() / 2, getHeight() / 2);
    const auto rotary = getRotaryParameters();
    const auto a0 = rotary.startAngleRadians + modAngleMargin;
    const auto a1 = rotary.endAngleRadians - modAngleMargin;
    const auto proportion = valueToProportionOfLength (getValue());

    auto amount = *modulationSource;

    if (! modulationIsNormalised)
        amount = amount / (float) (std::abs (getMinimum()) + getMaximum());

    const auto valueAngle = (float) (a0 + proportion * (a1 - a0));
    const auto modulatedAngle = juce::jmin (juce::jmax (valueAngle + amount * (a1 - a0), a0), a1);
    const auto ringRadius = (float) radius - modRadiusInset;

    juce::Path ring;
    ring.addPieSegment ((float) getWidth() * 0.5f - ringRadius,
                        (float) getHeight() * 0.5f - ringRadius + (float) verticalOffset,
                        2.0f * ringRadius, 2.0f * ringRadius,
                        valueAngle, modulatedAngle, modInnerCircleSize);

    juce::Graphics g (modulationImage);
    g.setColour (isEnabled() ? findColour (modulationColourId) : juce::Colour (disabledRingColour));
    g.fillPath (ring);
}

void Knob::sliderValueChanged (juce::Slider*) {}

void Knob::sliderDragEnded (juce::Slider*)
{
    if (returnToCentreOnRelease)
        setValue (proportionOfLengthToValue (0.5), juce::sendNotificationAsync);
}

} // namespace fulcra
