#pragma once

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "MainUI.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

namespace editor_test_support
{

constexpr int designWidth = 1252;
constexpr int designHeight = 870;

/** The bar-length buttons' skin folders, in choice order. */
inline const juce::StringArray& barButtonFolders()
{
    static const juce::StringArray folders { "1-2 bar", "1 bar", "2 bars", "4 bars", "8 bars" };
    return folders;
}

/** Records what the processor tells the host about its parameters. */
struct HostObserver : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.add ({ index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::Array<std::pair<int, float>> changes;
};

/** A plain image of one colour, written as PNG; creates the folders on the way. */
inline void writePng (const juce::File& file, int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);

    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

/** A processor whose support folder is a fresh temporary folder (never the real
    one), an editor on it, and a clean image cache around each test: the cache
    keys images by file, and folders of earlier tests may have had the same name. */
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::ImageCache::releaseUnusedImages();
        // Random per process: ctest runs the cases of this binary in parallel processes.
        supportFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("tardigo_editor_test_" + juce::Uuid().toString(), {}, false);
        ASSERT_TRUE (supportFolder.createDirectory());

        processor = std::make_unique<PloverAudioProcessor>();
        processor->state.supportFolder = supportFolder;
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        juce::ImageCache::releaseUnusedImages();
        supportFolder.deleteRecursively();
    }

    juce::File productFolder() const { return supportFolder.getChildFile ("Tardigo"); }
    juce::File skinFolder() const { return productFolder().getChildFile ("Skin"); }
    juce::File barButtonFolder (int i) const { return skinFolder().getChildFile ("bars buttons").getChildFile (barButtonFolders()[i]); }

    void writeBarButtonImages (int index, int width, int height)
    {
        writePng (barButtonFolder (index).getChildFile ("off.png"), width, height, juce::Colours::darkgrey);
        writePng (barButtonFolder (index).getChildFile ("hover.png"), width, height, juce::Colours::grey);
        writePng (barButtonFolder (index).getChildFile ("on.png"), width, height, juce::Colours::orange);
    }

    void writeSizeFile (const juce::String& rootElement)
    {
        ASSERT_TRUE (productFolder().createDirectory());
        ASSERT_TRUE (productFolder().getChildFile ("GUISize.txt")
                         .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n" + rootElement + "\r\n"));
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<PloverAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        panel = dynamic_cast<MainUI*> (editor->content.get());
        ASSERT_NE (panel, nullptr);
    }

    fulcra::TavoAudioParameter& parameter (const juce::String& id) const
    {
        auto* found = processor->state.findParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    /** Index of the one bar-length button that is on, or -1 when none or several are. */
    int litBarButton() const
    {
        int lit = -1;

        for (int i = 0; i < panel->barSelector->buttons.size(); ++i)
        {
            if (panel->barSelector->buttons[i]->getToggleState())
            {
                if (lit >= 0)
                    return -1;

                lit = i;
            }
        }

        return lit;
    }

    juce::File supportFolder;
    std::unique_ptr<PloverAudioProcessor> processor;
    std::unique_ptr<PloverAudioProcessorEditor> editor;
    MainUI* panel = nullptr;
};

} // namespace editor_test_support
