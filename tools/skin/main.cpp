#include "SkinWriter.h"

#include <iostream>

namespace
{
    constexpr const char* usage =
        "Usage: tardigo_skin <folder>    render the skin into <folder> (created if needed)\n"
        "       tardigo_skin --install   replace the installed skin of the plug-in\n";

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

    // Fonts are loaded through JUCE's shared typeface cache, which needs the
    // runtime set up and torn down around the drawing.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const SkinWriter writer;
    const juce::String argument (argv[1]);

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
