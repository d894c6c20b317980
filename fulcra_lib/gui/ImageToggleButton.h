#pragma once

namespace fulcra
{

/** Skinned toggle button: drawn through the look-and-feel with a hover glow
    until the owner clears hoverGlow, then from its on, hover and off images
    stretched over its bounds. Message thread only. */
class ImageToggleButton : public juce::ToggleButton,
                          public DragComponent,
                          public juce::Button::Listener
{
public:
    ImageToggleButton();
    ~ImageToggleButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Relabels the button "On" or "Off" when showOnOffText is set. */
    void buttonClicked (juce::Button*) override;

    /** The image paint shows for the current toggle and press state, with the
        mouse over the button or not; null when nothing is drawn. */
    juce::Image getImageToShow (bool mouseIsOver) const;

    bool showOnOffText = false;
    bool pressed = false;
    int id = 0;
    bool hoverGlow = true;
    juce::Image onImage;
    juce::Image offImage;
    juce::Image hoverImage;

private:
    void paintHoverGlow (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggleButton)
};

} // namespace fulcra
