/*
 * Builds the editor's single panel at its design size: it loads the skin images from the product's
 * skin folder, creates the big knob, the big button and the bar-length selector, and binds the
 * knob, the button and the selector to their parameters. All images share one pixel budget. The
 * background and both film strips are charged first, and the bar-length buttons get only what
 * remains. Teardown runs in the reverse order: every parameter and int list is detached from its
 * controls before any control is destroyed.
 */
#include "MainUI.h"

#include "ParameterIDs.h"
#include "ProductFiles.h"

namespace
{
    // The frame count comes from panel_layout, which also sets how the skin's strips are cut.
    void setFilmStrip (fulcra::Knob& knob, const juce::Image& strip, int frames)
    {
        knob.filmStrip = strip;
        knob.numFrames = frames;
        knob.verticalStrip = true;
        // From now on the knob draws its strip, also when the image is missing.
        knob.useLookAndFeel = false;
    }
}

MainUI::MainUI (fulcra::PluginState& stateToUse)
    : state (&stateToUse)
{
    // The folder is derived from the state's support folder and product folder name.
    const auto skinFolder = getSkinFolder (*state);

    // The bar-length buttons' images get what these leave of the budget (addButtonImages).
    fulcra::SkinImageLoader skin (panel_layout::skinPixelBudget);
    backgroundImage = skin.load (product_files::getBackgroundImage (skinFolder));

    createBigKnob (skin.load (product_files::getBigKnobStrip (skinFolder)));
    createBigButton (skin.load (product_files::getBigButtonStrip (skinFolder)));
    createComboBox();
    createBarSelector();
    addButtonImages (skinFolder);

    setSize (panel_layout::designWidth, panel_layout::designHeight);

    // The bindings are made only once the controls exist, and detachEverythingFromControls undoes
    // them in the destructor.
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
    return product_files::getSkinFolder (s.supportFolder, s.productFolderName);
}

void MainUI::createBigKnob (const juce::Image& strip)
{
    bigKnob = std::make_unique<fulcra::Knob>();
    addAndMakeVisible (*bigKnob);
    setFilmStrip (*bigKnob, strip, panel_layout::bigKnobFrames);
    bigKnob->setBounds (panel_layout::bigKnob.toRectangle());
}

void MainUI::createBigButton (const juce::Image& strip)
{
    bigButton = std::make_unique<GifButton>();
    addAndMakeVisible (*bigButton);
    setFilmStrip (bigButton->knob, strip, panel_layout::bigButtonFrames);
    bigButton->setBounds (panel_layout::bigButton.toRectangle());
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
    comboBox->setBounds (panel_layout::comboBox.toRectangle());
}

void MainUI::createBarSelector()
{
    barSelector = std::make_unique<ButtonSelector>();
    addAndMakeVisible (*barSelector);
    barSelector->attachToParameter (state, LOOP);
    barSelector->setBounds (panel_layout::barSelector.toRectangle());
}

void MainUI::addButtonImages (juce::File skinFolder)
{
    // Taking the smaller count keeps both buttons[i] and barButtonOverlaps[i] in range if the
    // selector made fewer buttons than the layout expects.
    const auto count = juce::jmin (panel_layout::barButtonCount, barSelector->buttons.size());
    // The images they replace, if any, are not counted: they go.
    fulcra::SkinImageLoader skin (panel_layout::skinPixelBudget - getPixelsOfBackgroundAndStrips());
    int x = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto folder = product_files::getBarButtonFolder (skinFolder, i);
        const auto off = skin.load (folder.getChildFile (product_files::barButtonOffImageName));
        const auto hover = skin.load (folder.getChildFile (product_files::barButtonHoverImageName));
        const auto on = skin.load (folder.getChildFile (product_files::barButtonOnImageName));

        auto* button = barSelector->buttons[i];
        button->onImage = on;
        button->offImage = off;
        button->hoverImage = hover;
        button->hoverGlow = false;

        // Example with overlaps {0, 5, 2, 3, 6} and 170-pixel-wide off images: the first three
        // buttons land at x = 0, 165 and 333.
        x -= panel_layout::barButtonOverlaps[(size_t) i];
        // The off image's size sets the button's bounds, so the hover and on images are drawn in
        // the same area.
        button->setBounds (x, 0, off.getWidth(), off.getHeight());
        x += off.getWidth();
    }
}

juce::int64 MainUI::getPixelsOfBackgroundAndStrips() const
{
    juce::int64 pixels = 0;

    // An image that failed to load has zero size and is charged nothing.
    for (const auto& image : { backgroundImage, bigKnob->filmStrip, bigButton->knob.filmStrip })
        pixels += (juce::int64) image.getWidth() * image.getHeight();

    return pixels;
}

void MainUI::paint (juce::Graphics& g)
{
    constexpr auto width = panel_layout::designWidth;
    constexpr auto height = panel_layout::designHeight;

    g.fillAll (juce::Colours::black);
    // Only the top-left design-size area is drawn, one image pixel per design pixel, and the black
    // fill shows wherever the image does not cover.
    g.drawImage (backgroundImage, 0, 0, width, height, 0, 0, width, height);
}

// Nothing is laid out here, because positions are fixed at the design size and the editor applies
// the scaling.
void MainUI::resized() {}

void MainUI::comboBoxChanged (juce::ComboBox*) {}
