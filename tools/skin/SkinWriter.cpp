#include "SkinWriter.h"

// The library's support folder without its module, which needs the audio
// modules: the header needs only JUCE's core, included first as the module would.
#include <juce_core/juce_core.h>
#include <fulcra_lib/processor/SupportFolder.h>

#include "ProductFiles.h"

juce::File SkinWriter::getInstalledSkinFolder()
{
    return product_files::getSkinFolder (fulcra::getDefaultSupportFolder(), product_files::productFolderName);
}

juce::Result SkinWriter::writeSkin (const juce::File& skinFolder) const
{
    struct Entry
    {
        juce::File file;
        juce::Image image;
    };

    juce::Array<Entry> entries;
    entries.add ({ product_files::getBackgroundImage (skinFolder), renderer.renderBackground() });
    entries.add ({ product_files::getBigKnobStrip (skinFolder), renderer.renderKnobStrip() });
    entries.add ({ product_files::getBigButtonStrip (skinFolder), renderer.renderSwitchStrip() });

    const std::pair<const char*, SkinRenderer::ButtonState> states[] {
        { product_files::barButtonOffImageName, SkinRenderer::ButtonState::off },
        { product_files::barButtonHoverImageName, SkinRenderer::ButtonState::hover },
        { product_files::barButtonOnImageName, SkinRenderer::ButtonState::on },
    };

    for (int i = 0; i < panel_layout::barButtonCount; ++i)
    {
        const auto folder = product_files::getBarButtonFolder (skinFolder, i);

        for (const auto& [fileName, state] : states)
            entries.add ({ folder.getChildFile (fileName), renderer.renderBarButton (i, state) });
    }

    for (const auto& entry : entries)
    {
        const auto result = writePng (entry.image, entry.file);

        if (result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result SkinWriter::replaceSkin (const juce::File& skinFolder) const
{
    const auto parent = skinFolder.getParentDirectory();
    const auto staging = parent.getNonexistentChildFile (skinFolder.getFileName() + ".new", {}, false);

    if (const auto created = parent.createDirectory(); created.failed())
        return juce::Result::fail ("Cannot create " + parent.getFullPathName() + ": " + created.getErrorMessage());

    if (auto written = writeSkin (staging); written.failed())
    {
        staging.deleteRecursively();
        return written;
    }

    if (skinFolder.exists() && ! skinFolder.deleteRecursively())
    {
        staging.deleteRecursively();
        return juce::Result::fail ("Cannot remove the old skin in " + skinFolder.getFullPathName());
    }

    if (! staging.moveFileTo (skinFolder))
    {
        staging.deleteRecursively();
        return juce::Result::fail ("Cannot move the new skin to " + skinFolder.getFullPathName());
    }

    return juce::Result::ok();
}

juce::Result SkinWriter::writePng (const juce::Image& image, const juce::File& file)
{
    if (const auto created = file.getParentDirectory().createDirectory(); created.failed())
        return juce::Result::fail ("Cannot create " + file.getParentDirectory().getFullPathName()
                                   + ": " + created.getErrorMessage());

    // An older, larger file must not leave its tail behind the new image.
    if (file.exists() && ! file.deleteFile())
        return juce::Result::fail ("Cannot replace " + file.getFullPathName());

    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return juce::Result::fail ("Cannot write " + file.getFullPathName() + ": " + stream.getStatus().getErrorMessage());

    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, stream))
        return juce::Result::fail ("Cannot encode " + file.getFullPathName());

    stream.flush();

    if (stream.getStatus().failed())
        return juce::Result::fail ("Cannot write " + file.getFullPathName() + ": " + stream.getStatus().getErrorMessage());

    return juce::Result::ok();
}
