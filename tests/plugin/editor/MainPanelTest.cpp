#include "EditorTestSupport.h"
#include "PanelLayout.h"

using namespace editor_test_support;

namespace
{
    class MainPanelTest : public EditorFixture {};

    void expectBounds (const juce::Component& c, juce::Rectangle<int> expected, const char* what)
    {
        EXPECT_EQ (c.getBounds(), expected) << what << ": " << c.getBounds().toString();
    }
}

// The panel and the skin renderer both read the layout header, so its figures
// are checked as such, beside what the built panel shows.
TEST (PanelLayoutTest, HoldsTheExpectedFigures)
{
    EXPECT_EQ (panel_layout::designWidth, expected_layout::canvasWidth);
    EXPECT_EQ (panel_layout::designHeight, expected_layout::canvasHeight);
    EXPECT_EQ (panel_layout::bigKnob.toRectangle(), expected_layout::bigKnob);
    EXPECT_EQ (panel_layout::bigButton.toRectangle(), expected_layout::bigButton);
    EXPECT_EQ (panel_layout::comboBox.toRectangle(), expected_layout::comboBox);
    EXPECT_EQ (panel_layout::barSelector.toRectangle(), expected_layout::barSelector);
    EXPECT_EQ (panel_layout::bigKnobFrames, expected_layout::bigKnobFrames);
    EXPECT_EQ (panel_layout::bigButtonFrames, expected_layout::bigButtonFrames);
    EXPECT_EQ (panel_layout::barButtonCount, expected_layout::barButtonCount);
    EXPECT_EQ (std::vector<int> (panel_layout::barButtonOverlaps.begin(), panel_layout::barButtonOverlaps.end()),
               std::vector<int> (expected_layout::barButtonOverlaps.begin(), expected_layout::barButtonOverlaps.end()));
}

TEST_F (MainPanelTest, PlacesItsControlsAtTheDesignBoundsAndBindsThemByIdentifier)
{
    openEditor();

    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, designWidth, designHeight));

    expectBounds (*panel->bigKnob, expected_layout::bigKnob, "big knob");
    EXPECT_EQ (panel->bigKnob->getParentComponent(), panel);
    EXPECT_TRUE (panel->bigKnob->isVisible());
    EXPECT_EQ (parameter (MIX).slider, panel->bigKnob.get());
    EXPECT_EQ (panel->bigKnob->numFrames, expected_layout::bigKnobFrames);
    EXPECT_TRUE (panel->bigKnob->verticalStrip);
    EXPECT_FALSE (panel->bigKnob->useLookAndFeel);

    expectBounds (*panel->bigButton, expected_layout::bigButton, "big button");
    EXPECT_EQ (panel->bigButton->getParentComponent(), panel);
    EXPECT_TRUE (panel->bigButton->isVisible());
    EXPECT_EQ (parameter (TIME_ON).button, panel->bigButton.get());
    EXPECT_EQ (panel->bigButton->knob.numFrames, expected_layout::bigButtonFrames);
    EXPECT_FALSE (panel->bigButton->knob.useLookAndFeel);

    auto& selector = *panel->barSelector;
    expectBounds (selector, expected_layout::barSelector, "bar selector");
    EXPECT_EQ (selector.getParentComponent(), panel);
    EXPECT_TRUE (selector.isVisible());
    EXPECT_EQ (parameter (LOOP).slider, &selector.valueSlider);
    EXPECT_EQ (selector.valueSlider.getParentComponent(), nullptr) << "the value slider is never shown";
    EXPECT_EQ (selector.valueSlider.getMaximum(), 4.0);
    EXPECT_EQ (selector.choices, parameter (LOOP).choices);
    ASSERT_EQ (selector.buttons.size(), 5);

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (selector.buttons[i]->id, i);
        EXPECT_EQ (selector.buttons[i]->getButtonText(), parameter (LOOP).choices[i]);
        EXPECT_EQ (selector.buttons[i]->getRadioGroupId(), 1);
        EXPECT_EQ (selector.buttons[i]->getParentComponent(), &selector);
        EXPECT_FALSE (selector.buttons[i]->hoverGlow);
    }

    auto& combo = *panel->comboBox;
    expectBounds (combo, expected_layout::comboBox, "combo box");
    EXPECT_EQ (combo.getName(), "new combo box");
    EXPECT_EQ (combo.getParentComponent(), nullptr);
    EXPECT_FALSE (combo.isShowing());
    EXPECT_EQ (combo.getNumItems(), 0);

    for (auto* p : processor->state.parameters)
        EXPECT_EQ (p->comboBox, nullptr) << p->paramID;
}

TEST_F (MainPanelTest, CentresTheKnobOnTheCanvasAndTheButtonOnTheKnob)
{
    // The skin's artwork is drawn for this arrangement: the button's image
    // continues the knob face around it.
    openEditor();
    const auto knob = panel->bigKnob->getBounds().toFloat();
    const auto button = panel->bigButton->getBounds().toFloat();

    EXPECT_EQ (knob.getCentre(), panel->getLocalBounds().toFloat().getCentre());
    EXPECT_TRUE (knob.contains (button));
    EXPECT_EQ (button.getCentre() - knob.getCentre(), juce::Point<float> (0.5f, 0.5f));
}

TEST_F (MainPanelTest, LightsTheButtonOfTheCurrentLoopChoice)
{
    struct Case { float normalisedLoop; int lit; };

    for (auto c : { Case { 0.75f, 3 }, Case { 0.0f, 0 }, Case { 1.0f, 4 } })
    {
        SCOPED_TRACE (c.lit);
        parameter (LOOP).setValue (c.normalisedLoop);
        openEditor();
        EXPECT_EQ (litBarButton(), c.lit);
        editor.reset();
    }
}

TEST_F (MainPanelTest, PlacesTheBarButtonsFromTheWidthsOfTheirOffImages)
{
    struct Case
    {
        const char* name;
        BarButtonRow offWidths; // 0: no images at all
        BarButtonRow expectedX; // each starts where the one before ends, less 0, 5, 2, 3 and 6
    };

    const Case cases[] {
        { "all 160 wide", { 160, 160, 160, 160, 160 }, expected_layout::barButtonXWith160WideImages },
        { "all missing", { 0, 0, 0, 0, 0 }, expected_layout::barButtonXWithoutImages },
        { "second missing", { 160, 0, 160, 160, 160 }, { 0, 155, 153, 310, 464 } },
        { "uneven", { 100, 120, 140, 160, 180 }, { 0, 95, 213, 350, 504 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        skinFolder().deleteRecursively();
        juce::ImageCache::releaseUnusedImages();

        for (int i = 0; i < barButtonCount; ++i)
            if (c.offWidths[(size_t) i] > 0)
                writeBarButtonImages (i, c.offWidths[(size_t) i], 61 + i);

        openEditor();

        for (int i = 0; i < barButtonCount; ++i)
        {
            SCOPED_TRACE (i);
            const auto& button = *panel->barSelector->buttons[i];
            const auto width = c.offWidths[(size_t) i];
            const auto height = width > 0 ? 61 + i : 0;
            EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (c.expectedX[(size_t) i], 0, width, height));
            EXPECT_EQ (button.offImage.getWidth(), width);
            EXPECT_EQ (button.onImage.isValid(), width > 0);
            EXPECT_EQ (button.hoverImage.isValid(), width > 0);
        }

        editor.reset();
    }
}

TEST_F (MainPanelTest, ShowsOnlyTheTopLeftDesignAreaOfTheBackgroundAtOneToOne)
{
    const auto background = product_files::getBackgroundImage (skinFolder());

    {
        // Left half red, right half blue: a background squeezed into the panel would show blue.
        juce::Image big (juce::Image::ARGB, 2 * designWidth, 2 * designHeight, false);
        big.clear ({ 0, 0, designWidth, 2 * designHeight }, juce::Colours::red);
        big.clear ({ designWidth, 0, designWidth, 2 * designHeight }, juce::Colours::blue);
        ASSERT_TRUE (background.getParentDirectory().createDirectory());
        juce::FileOutputStream out (background);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (big, out));
    }

    openEditor();
    auto snapshot = panel->createComponentSnapshot (panel->getLocalBounds());

    for (auto point : { juce::Point<int> (5, 5), { 1240, 860 }, { 1240, 20 }, { 20, 860 } })
        EXPECT_EQ (snapshot.getPixelAt (point.x, point.y).toDisplayString (true),
                   juce::Colours::red.toDisplayString (true)) << point.toString();

    editor.reset();
    juce::ImageCache::releaseUnusedImages();
    writePng (background, 600, 400, juce::Colours::green);
    openEditor();
    snapshot = panel->createComponentSnapshot (panel->getLocalBounds());

    EXPECT_EQ (snapshot.getPixelAt (100, 300), juce::Colours::green);
    EXPECT_EQ (snapshot.getPixelAt (100, 500), juce::Colours::black);
    EXPECT_EQ (snapshot.getPixelAt (1200, 300), juce::Colours::black);
}

TEST_F (MainPanelTest, DestructionDetachesEveryParameterAndKeepsTheIntListValues)
{
    auto& state = processor->state;
    auto* list = state.namedIntLists.add (new fulcra::NamedIntList ("steps"));
    list->values->addArray ({ 3, 1, 4 });

    struct CountingListener : fulcra::NamedIntList::Listener
    {
        void intListChanged() override { ++calls; }
        int calls = 0;
    } boundControl;

    list->listeners.add (&boundControl);

    // A parameter the panel never bound still loses its controls.
    auto* extra = new fulcra::TavoAudioParameter ("extra", "Extra", 0.0f, 1.0f, 0.0f);
    state.addAudioParameter (extra);
    juce::Slider foreignSlider;
    state.bind ("extra", &foreignSlider);

    openEditor();
    editor.reset();

    for (auto* p : state.parameters)
    {
        SCOPED_TRACE (p->paramID.toStdString());
        EXPECT_EQ (p->slider, nullptr);
        EXPECT_EQ (p->button, nullptr);
        EXPECT_EQ (p->comboBox, nullptr);
        EXPECT_EQ (p->listeners, juce::Array<fulcra::TavoAudioParameter::Listener*> { &state })
            << "only the state listens once the editor is gone";
    }

    EXPECT_TRUE (list->listeners.isEmpty());
    EXPECT_EQ (boundControl.calls, 0);
    ASSERT_NE (list->values, nullptr);
    EXPECT_EQ (*list->values, (juce::Array<int, juce::CriticalSection> { 3, 1, 4 }));
}
