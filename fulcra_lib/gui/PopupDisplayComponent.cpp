namespace fulcra
{

PopupDisplayComponent::PopupDisplayComponent (juce::Slider& targetSlider)
    : target (targetSlider),
      font (targetSlider.getLookAndFeel().getSliderPopupFont (targetSlider))
{
    setAlwaysOnTop (true);
    setAllowedPlacement (targetSlider.getLookAndFeel().getSliderPopupPlacement (targetSlider));
    setLookAndFeel (&targetSlider.getLookAndFeel());
}

void PopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = (int) std::ceil (font.getStringWidthFloat (text)) + horizontalPadding;
    height = (int) (font.getHeight() * 1.5f);
}

void PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (target.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, juce::Rectangle<int> (width, height), juce::Justification::centred, 1);
}

} // namespace fulcra
