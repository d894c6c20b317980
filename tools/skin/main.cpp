#include "SkinWriter.h"

#include <iostream>

namespace
{
    constexpr const char* usage =
        "Usage: tardigo_skin <folder>    render the skin into <folder> (created if needed)\n"
        "       tardigo_skin --install   replace the installed skin of the plug-in\n"
        "       tardigo_skin --installed-folder\n"
        "                                print the folder the plug-in reads its skin from\n";

    int reportFailure (const juce::Result& result)
    {
        std::cerr << "tardigo_skin: " << result.getErrorMessage() << std::endl;
        return 1;
    }
}

int main (int argc, char* argv[])
{
    if (argc != 2 || juce::String (argv[1]).isEmpty())
    {
        std::cerr << usage;
        return 2;
    }

    const juce::String argument (argv[1]);

    // Lets install scripts check, before they install anything, that they put
    // the skin where the plug-in reads it.
    if (argument == "--installed-folder")
    {
        std::cout << SkinWriter::getInstalledSkinFolder().getFullPathName() << std::endl;
        return 0;
    }

    // Fonts are loaded through JUCE's shared typeface cache, which needs the
    // runtime set up and torn down around the drawing.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const SkinWriter writer;

    if (argument == "--install")
    {
        const auto folder = SkinWriter::getInstalledSkinFolder();
        const auto result = writer.replaceSkin (folder);

        if (result.failed())
            return reportFailure (result);

        std::cout << folder.getFullPathName() << std::endl;
        return 0;
    }

    if (argument.startsWith ("-"))
    {
        std::cerr << usage;
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
    const auto result = writer.writeSkin (folder);

    if (result.failed())
        return reportFailure (result);

    std::cout << folder.getFullPathName() << std::endl;
    return 0;
}
