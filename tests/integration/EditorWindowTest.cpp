#include "HostFixture.h"
#include "TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace host_testing;

namespace
{
    constexpr int openCloseRounds = 10;

    struct EditorSize
    {
        int width, height;
    };

    // Sizes a project may carry (half and full design size), so that what the
    // editor opens at does not depend on the machine-wide size file, which
    // other test processes and the user's own sessions share.
    constexpr EditorSize projectSizes[] { { 626, 435 }, { 1252, 870 } };

    juce::File screenshotFile() { return juce::File (TARDIGO_INTEGRATION_OUTPUT_DIR).getChildFile ("editor-window.png"); }

    void saveScreenshot (const juce::Image& shot)
    {
        auto file = screenshotFile();
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    }
}

TEST (EditorInHost, OpensInARealWindowAndClosesCleanlyTenTimesInARow)
{
    // Also silences X errors: neither this app nor the hosted plug-in is a JUCE
    // standalone app, so Xlib's default handler would otherwise end the run.
    if (! testing_helpers::hasDisplay())
        GTEST_SKIP() << "no display to open the editor on";

    const auto resident = keepPluginRuntimeUp();
    ASSERT_NE (resident, nullptr);

    X11Probe x11;
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();

    for (int round = 0; round < openCloseRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto size = projectSizes[(size_t) round % std::size (projectSizes)];

        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->hasEditor());

        const auto project = projectWithEditorSize (*plugin, size.width, size.height);
        ASSERT_GT (project.getSize(), 0u);
        plugin->setStateInformation (project.getData(), (int) project.getSize());

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        {
            EditorHolder window (*editor);
            ASSERT_TRUE (waitUntilEditorIsShowing (window, *editor, x11));

            EXPECT_EQ (editor->getWidth(), size.width);
            EXPECT_EQ (editor->getHeight(), size.height);
            EXPECT_EQ (window.getWidth(), editor->getWidth());
            EXPECT_EQ (window.getHeight(), editor->getHeight());

            if (round == 0)
                if (const auto shot = x11.grab (*window.getPeer(), editor->getWidth(), editor->getHeight()); shot.isValid())
                    saveScreenshot (shot);
        }

        editor.reset();
        ASSERT_TRUE (waitUntilMessagesAreDelivered());
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);

        plugin->releaseResources();
        plugin.reset();
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore) << "no window outlives its editor";
    }
}
