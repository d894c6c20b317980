#pragma once

#include <fulcra_lib/fulcra_lib.h>

#include "ButtonSelector.h"
#include "GifButton.h"
#include "PanelLayout.h"

/** The editor's one panel, laid out once at its design size (panel_layout) and
    shown scaled by the editor. Owns every widget of the window but the corner
    handle. Message thread only. */
class MainUI : public juce::Component,
               public juce::ComboBox::Listener
{
public:
    explicit MainUI (fulcra::PluginState& stateToUse);
    ~MainUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;

    /** Gives the bar-length buttons their images, sizes and places. The images
        get what the background and the film strips leave of the skin's pixel
        budget (panel_layout::skinPixelBudget), charged button by button, off
        then hover then on. */
    void addButtonImages (juce::File skinFolder);

    /** The folder the skin images are read from. */
    static juce::File getSkinFolder (const fulcra::PluginState&);

    fulcra::PluginState* state = nullptr;
    std::unique_ptr<GifButton> bigButton;
    std::unique_ptr<fulcra::Knob> bigKnob;
    std::unique_ptr<juce::ComboBox> comboBox;
    std::unique_ptr<ButtonSelector> barSelector;
    juce::Image backgroundImage;

private:
    void createBigKnob (const juce::Image& strip);
    void createBigButton (const juce::Image& strip);
    void createComboBox();
    void createBarSelector();
    void detachEverythingFromControls();
    juce::int64 getPixelsOfBackgroundAndStrips() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainUI)
};
