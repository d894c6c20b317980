#pragma once

namespace fulcra
{

/** Rotary control drawn through the look-and-feel or from a film strip, with an
    optional modulation ring read from an outside float and a translucent disc
    while disabled. The owner configures it by setting the members after
    construction. Message thread only. */
class Knob : public juce::Slider,
             public juce::Timer,
             public DragComponent,
             public juce::Slider::Listener
{
public:
    enum ColourIds
    {
        modulationColourId = 34 // colour of the modulation ring
    };

    Knob();
    ~Knob() override;

    /** Ignores every press while ignoreMouseDown is set, and popup-menu clicks
        always, so a context menu can open without moving the knob. */
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Every 33 ms: redraws the ring while a modulation amount is non-zero, and
        once more when it returns to 0. */
    void timerCallback() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    /** Renders the ring for the current value and modulation amount into modulationImage. */
    void drawModulationToImage();

    /** Index of the film-strip frame that shows the current value. */
    int getFrameIndex();

    static constexpr int timerIntervalMs = 33;

    float modInnerCircleSize = 0.9f;
    float modRadiusInset = 3.0f;
    float modAngleMargin = 0.2f;
    int modGlowRadius = 3;
    int verticalOffset = 0;
    bool ignoreMouseDown = false;
    bool modulationIsNormalised = true;
    bool returnToCentreOnRelease = false;
    int stripInset = 0;
    juce::GlowEffect glow;
    juce::Image modulationImage;
    bool wasModulated = false;
    const float* modulationSource = nullptr;
    juce::Image filmStrip;
    bool verticalStrip = true;
    int numFrames = 1;
    bool useLookAndFeel = true;

private:
    void drawFilmStripFrame (juce::Graphics&);
    void drawModulationGlow (juce::Graphics&);
    void drawDisabledDisc (juce::Graphics&);

    static constexpr juce::uint32 disabledRingColour = 0x80808080;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace fulcra
