#pragma once

namespace fulcra
{

/** The library's look-and-feel: LookAndFeel_V4 with its colour table reset to
    one accent colour, and its own drawing of buttons, the value bubble, pop-up
    menus, combo boxes, labels, rotary sliders and the corner resizer.
    Used on the message thread only. */
class FulcraDefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The library's own colour ids, in the framework's colour-id space. */
    enum ColourIds
    {
        colour1Id = 54637, // accent colour
        colour2Id = 54638  // second accent colour
    };

    FulcraDefaultLookAndFeel();
    ~FulcraDefaultLookAndFeel() override;

    //==============================================================================
    /** Draws a 1-pixel accent frame only; a text button is never filled. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
    /** A toggle button is a framed text: no tick box. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&,
                     const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;

    //==============================================================================
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColourToUse) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    /** Separators are as tall as items; the height is the font's, limited to 12..50. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    /** Menus keep their own size inside a scaled editor. */
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override;

    //==============================================================================
    /** Draws nothing: a combo box shows only its text label. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    //==============================================================================
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    //==============================================================================
    /** Value arc and track; a slider whose property "uni" is true shows its arc
        from the middle of the rotary range. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    /** Grey of a disabled rotary slider. */
    static constexpr juce::uint32 disabledRotaryColour = 0x80808080;

private:
    void drawLargeRotarySlider (juce::Graphics&, juce::Slider&, juce::Rectangle<float> box,
                                float arcStart, float angle, float rotaryStartAngle, float rotaryEndAngle, bool hover);
    void drawSmallRotarySlider (juce::Graphics&, juce::Slider&, juce::Point<float> centre,
                                float radius, float angle, bool hover);
    void drawSeparator (juce::Graphics&, const juce::Rectangle<int>& area);
    void drawSubMenuArrow (juce::Graphics&, juce::Rectangle<int>& r);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FulcraDefaultLookAndFeel)
};

} // namespace fulcra
