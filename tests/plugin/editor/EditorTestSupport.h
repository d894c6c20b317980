#pragma once

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "ExpectedLayout.h"
#include "MainUI.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ProductFiles.h"

namespace editor_test_support
{

constexpr int designWidth = expected_layout::canvasWidth;
constexpr int designHeight = expected_layout::canvasHeight;
constexpr int barButtonCount = expected_layout::barButtonCount;

/** One figure per bar-length button, in the selector's order. */
using BarButtonRow = expected_layout::BarButtonRow;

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
        ASSERT_TRUE (supportFolder.isDirectory());

        processor = std::make_unique<PloverAudioProcessor>();
        processor->state.supportFolder = supportFolder;
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        juce::ImageCache::releaseUnusedImages();
    }

    juce::File productFolder() const { return supportFolder.getChildFile (product_files::productFolderName); }
    juce::File sizeFile() const { return productFolder().getChildFile (fulcra::TavoAudioProcessorEditor::sizeFileName); }
    juce::File skinFolder() const { return product_files::getSkinFolder (supportFolder, product_files::productFolderName); }

    /** Every image of the skin, in the order the panel reads them. */
    juce::Array<juce::File> skinImageFiles() const
    {
        juce::Array<juce::File> files { product_files::getBackgroundImage (skinFolder()),
                                        product_files::getBigKnobStrip (skinFolder()),
                                        product_files::getBigButtonStrip (skinFolder()) };

        for (int i = 0; i < panel_layout::barButtonCount; ++i)
            for (auto* name : { product_files::barButtonOffImageName, product_files::barButtonHoverImageName,
                                product_files::barButtonOnImageName })
                files.add (product_files::getBarButtonFolder (skinFolder(), i).getChildFile (name));

        return files;
    }

    void writeBarButtonImages (int index, int width, int height)
    {
        const auto folder = product_files::getBarButtonFolder (skinFolder(), index);
        writePng (folder.getChildFile (product_files::barButtonOffImageName), width, height, juce::Colours::darkgrey);
        writePng (folder.getChildFile (product_files::barButtonHoverImageName), width, height, juce::Colours::grey);
        writePng (folder.getChildFile (product_files::barButtonOnImageName), width, height, juce::Colours::orange);
    }

    void writeSizeFile (const juce::String& rootElement)
    {
        ASSERT_TRUE (productFolder().createDirectory());
        ASSERT_TRUE (sizeFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n" + rootElement + "\r\n"));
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

    // Unique per process: ctest runs the cases of this binary in parallel processes.
    // Declared first, so that it goes after the editor and processor that use it.
    testing_helpers::ScopedTempFolder temp { "tardigo_editor_test_" };
    const juce::File supportFolder = temp.folder;
    std::unique_ptr<PloverAudioProcessor> processor;
    std::unique_ptr<PloverAudioProcessorEditor> editor;
    MainUI* panel = nullptr;
};

} // namespace editor_test_support
