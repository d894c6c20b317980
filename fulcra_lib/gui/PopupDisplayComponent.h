#pragma once

namespace fulcra
{

/** The value bubble a parameter shows while the mouse is over its bound slider.
    Message thread only. */
class PopupDisplayComponent : public juce::BubbleComponent
{
public:
    explicit PopupDisplayComponent (juce::Slider& targetSlider);

    void setText (const juce::String& newText) { text = newText; }
    const juce::String& getText() const noexcept { return text; }

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics& g, int width, int height) override;

    juce::Slider& target;

private:
    static constexpr int horizontalPadding = 12;

    juce::Font font;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupDisplayComponent)
};

} // namespace fulcra
