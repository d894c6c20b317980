namespace fulcra
{

ImageToggleButton::ImageToggleButton()
{
    dragOwner = this;
    isDragSource = true;
    isDropTarget = false;

    setRepaintsOnMouseActivity (true);
    addListener (this);
    setButtonText ("Off");
}

ImageToggleButton::~ImageToggleButton()
{
    removeListener (this);
    hoverImage = {};
    offImage = {};
    onImage = {};
}

//==============================================================================
// Only repaint: the framework's hover state is deliberately left alone.
void ImageToggleButton::mouseEnter (const juce::MouseEvent&) { repaint(); }
void ImageToggleButton::mouseExit (const juce::MouseEvent&) { repaint(); }

void ImageToggleButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);
    pressed = true;
    repaint();
}

void ImageToggleButton::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e);
    pressed = false;
}

void ImageToggleButton::buttonClicked (juce::Button* clicked)
{
    if (showOnOffText)
        clicked->setButtonText (clicked->getToggleState() ? "On" : "Off");
}

//==============================================================================
void ImageToggleButton::paint (juce::Graphics& g)
{
    if (hoverGlow)
    {
        if (isMouseOver (false))
            paintHoverGlow (g);

        juce::Button::paint (g);
        return;
    }

    const auto image = getImageToShow (isMouseOver (false));

    if (image.isValid())
        g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

juce::Image ImageToggleButton::getImageToShow (bool mouseIsOver) const
{
    if (getToggleState())
        return onImage;

    // Under the mouse without a hover image nothing is drawn, not the off image.
    if (mouseIsOver && ! pressed)
        return hoverImage;

    return offImage;
}

void ImageToggleButton::paintHoverGlow (juce::Graphics& g)
{
    const auto useSecondColour = (bool) getProperties().getWithDefault ("Colour2", false);
    const auto colour = findColour (useSecondColour ? FulcraDefaultLookAndFeel::colour2Id
                                                    : FulcraDefaultLookAndFeel::colour1Id);
    const auto w = getWidth();
    const auto h = getHeight();

    g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0x66), (float) (w / 2), (float) (h / 2),
                                             juce::Colours::transparentWhite, 0.9f * (float) w, 0.8f * (float) h,
                                             true));
    g.fillAll();
}

} // namespace fulcra
