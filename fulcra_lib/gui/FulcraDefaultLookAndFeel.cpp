namespace fulcra
{

FulcraDefaultLookAndFeel::FulcraDefaultLookAndFeel()
{
    const auto accent = juce::Colours::red;
    const auto panel = juce::Colours::black.contrasting (0.2f);

    setColour (colour1Id, accent);
    setColour (colour2Id, accent);
    setColour (juce::Slider::rotarySliderFillColourId, accent.withAlpha ((juce::uint8) 0x7f));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::Label::textColourId, accent.withAlpha ((juce::uint8) 0xcc));
    setColour (juce::AlertWindow::backgroundColourId, panel);
    setColour (juce::AlertWindow::outlineColourId, juce::Colours::black);
    setColour (juce::TooltipWindow::backgroundColourId, panel);
    setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, accent);
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::ScrollBar::thumbColourId, accent);
    setColour (juce::ScrollBar::backgroundColourId, accent.withAlpha ((juce::uint8) 0x66));
}

FulcraDefaultLookAndFeel::~FulcraDefaultLookAndFeel() = default;

} // namespace fulcra
