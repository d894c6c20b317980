#include "SkinWriter.h"

juce::File SkinWriter::getInstalledSkinFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile ("FulcraVST")
        .getChildFile ("Tardigo")
        .getChildFile ("Skin");
}

juce::Result SkinWriter::writeSkin (const juce::File& skinFolder) const
{
    struct Entry
    {
        juce::String path;
        juce::Image image;
    };

    juce::Array<Entry> entries;
    entries.add ({ "background.png", renderer.renderBackground() });
    entries.add ({ "big knob/knob_big_on.png", renderer.renderKnobStrip() });
    entries.add ({ "big button/big_button.png", renderer.renderSwitchStrip() });

    const std::pair<const char*, SkinRenderer::ButtonState> states[] {
        { "off.png", SkinRenderer::ButtonState::off },
        { "hover.png", SkinRenderer::ButtonState::hover },
        { "on.png", SkinRenderer::ButtonState::on },
    };

    for (int i = 0; i < SkinRenderer::barButtonCount; ++i)
    {
        const juce::String folder = juce::String ("bars buttons/") + SkinRenderer::getBarButtons()[(size_t) i].folder;

        for (const auto& [fileName, state] : states)
            entries.add ({ folder + "/" + fileName, renderer.renderBarButton (i, state) });
    }

    for (const auto& entry : entries)
    {
        const auto result = writePng (entry.image, skinFolder.getChildFile (entry.path));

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
