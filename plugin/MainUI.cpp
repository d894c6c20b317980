#include "MainUI.h"

#include "ParameterIDs.h"

namespace
{
    // Folder of each bar-length button's images, in choice order.
    const char* const barButtonFolders[] { "1-2 bar", "1 bar", "2 bars", "4 bars", "8 bars" };

    // How far each button overlaps the one before it.
    constexpr int barButtonOverlaps[] { 0, 5, 2, 3, 6 };

    void setFilmStrip (fulcra::Knob& knob, const juce::File& image, int frames)
    {
        knob.filmStrip = fulcra::SkinImageLoader::load (image);
        knob.numFrames = frames;
        knob.verticalStrip = true;
        // From now on the knob draws its strip, also when the image is missing.
        knob.useLookAndFeel = false;
    }
}

MainUI::MainUI (fulcra::PluginState& stateToUse)
    : state (&stateToUse)
{
    const auto skinFolder = getSkinFolder (*state);
    backgroundImage = fulcra::SkinImageLoader::load (skinFolder.getChildFile ("background.png"));

    createBigKnob (skinFolder);
    createBigButton (skinFolder);
    createComboBox();
    createBarSelector();
    addButtonImages (skinFolder);

    setSize (designWidth, designHeight);

    state->bind (TIME_ON, bigButton.get());
    state->bind (MIX, bigKnob.get());
}

MainUI::~MainUI()
{
    // Before any control goes, so a pending parameter update finds nothing to move.
    detachEverythingFromControls();

    bigButton.reset();
    bigKnob.reset();
    comboBox.reset();
    backgroundImage = {};
    barSelector.reset();
}

void MainUI::detachEverythingFromControls()
{
    for (auto* parameter : state->parameters)
        parameter->unbindControls();

    // The controls bound to the int lists go with the panel; the values stay.
    for (auto* list : state->namedIntLists)
        list->listeners.clear();
}

juce::File MainUI::getSkinFolder (const fulcra::PluginState& s)
{
    return s.supportFolder.getChildFile (s.productFolderName).getChildFile ("Skin");
}

void MainUI::createBigKnob (const juce::File& skinFolder)
{
    bigKnob = std::make_unique<fulcra::Knob>();
    addAndMakeVisible (*bigKnob);
    setFilmStrip (*bigKnob, skinFolder.getChildFile ("big knob").getChildFile ("knob_big_on.png"), knobFrames);
    bigKnob->setBounds (315, 124, 622, 622);
}

void MainUI::createBigButton (const juce::File& skinFolder)
{
    bigButton = std::make_unique<GifButton>();
    addAndMakeVisible (*bigButton);
    setFilmStrip (bigButton->knob, skinFolder.getChildFile ("big button").getChildFile ("big_button.png"), buttonFrames);
    bigButton->setBounds (466, 275, 321, 321);
}

void MainUI::createComboBox()
{
    // Kept configured but never added to the panel: it is never shown.
    comboBox = std::make_unique<juce::ComboBox> ("new combo box");
    comboBox->setEditableText (false);
    comboBox->setJustificationType (juce::Justification::centred);
    comboBox->setTextWhenNothingSelected ({});
    comboBox->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    comboBox->addListener (this);
    comboBox->setBounds (442, 57, 240, 40);
}

void MainUI::createBarSelector()
{
    barSelector = std::make_unique<ButtonSelector>();
    addAndMakeVisible (*barSelector);
    barSelector->attachToParameter (state, LOOP);
    barSelector->setBounds (222, 39, 830, 61);
}

void MainUI::addButtonImages (juce::File skinFolder)
{
    const auto barsFolder = skinFolder.getChildFile ("bars buttons");
    const auto count = juce::jmin ((int) std::size (barButtonFolders), barSelector->buttons.size());
    int x = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto folder = barsFolder.getChildFile (barButtonFolders[i]);
        const auto off = fulcra::SkinImageLoader::load (folder.getChildFile ("off.png"));
        const auto hover = fulcra::SkinImageLoader::load (folder.getChildFile ("hover.png"));
        const auto on = fulcra::SkinImageLoader::load (folder.getChildFile ("on.png"));

        auto* button = barSelector->buttons[i];
        button->onImage = on;
        button->offImage = off;
        button->hoverImage = hover;
        button->hoverGlow = false;

        x -= barButtonOverlaps[i];
        button->setBounds (x, 0, off.getWidth(), off.getHeight());
        x += off.getWidth();
    }
}

void MainUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.drawImage (backgroundImage, 0, 0, designWidth, designHeight, 0, 0, designWidth, designHeight);
}

void MainUI::resized() {}

void MainUI::comboBoxChanged (juce::ComboBox*) {}
