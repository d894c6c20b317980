#include "HostFixture.h"
#include "TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <dlfcn.h>
#endif

using namespace host_testing;

namespace
{
    constexpr int openCloseRounds = 10;
    constexpr int smallestEditorWidth = 417;  // the editor's minimum size
    constexpr int smallestEditorHeight = 290;
    constexpr int largestPlausibleSide = 4096;

   #if JUCE_LINUX
    /** libX11 as JUCE itself uses it: loaded at run time, so the test binary links no X library. */
    struct X11Functions
    {
        X11Functions()
        {
            library = dlopen ("libX11.so.6", RTLD_LAZY);

            if (library == nullptr)
                return;

            openDisplay = reinterpret_cast<decltype (openDisplay)> (dlsym (library, "XOpenDisplay"));
            closeDisplay = reinterpret_cast<decltype (closeDisplay)> (dlsym (library, "XCloseDisplay"));
            getImage = reinterpret_cast<decltype (getImage)> (dlsym (library, "XGetImage"));
        }

        ~X11Functions()
        {
            if (library != nullptr)
                dlclose (library);
        }

        bool isComplete() const { return openDisplay && closeDisplay && getImage; }

        void* library = nullptr;
        Display* (*openDisplay) (const char*) = nullptr;
        int (*closeDisplay) (Display*) = nullptr;
        XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    };

    /** What the X server shows of a window, child windows included: the hosted
        editor draws into a window of its own inside the host's. */
    juce::Image grabWindow (juce::ComponentPeer& peer, int width, int height)
    {
        X11Functions x11;

        if (! x11.isComplete())
            return {};

        auto* display = x11.openDisplay (nullptr);

        if (display == nullptr)
            return {};

        const auto window = (Drawable) (juce::pointer_sized_uint) peer.getNativeHandle();
        juce::Image result;

        if (auto* xImage = x11.getImage (display, window, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap))
        {
            result = juce::Image (juce::Image::RGB, width, height, false);
            juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) (XGetPixel (xImage, x, y) | 0xff000000)));

            XDestroyImage (xImage);
        }

        x11.closeDisplay (display);
        return result;
    }
   #else
    juce::Image grabWindow (juce::ComponentPeer&, int, int) { return {}; }
   #endif

    juce::File screenshotFile() { return juce::File (TARDIGO_INTEGRATION_OUTPUT_DIR).getChildFile ("editor-window.png"); }
}

TEST (EditorInHost, OpensInARealWindowAndClosesCleanlyTenTimesInARow)
{
    // Also silences X errors: neither this app nor the hosted plug-in is a JUCE
    // standalone app, so Xlib's default handler would otherwise end the run.
    if (! testing_helpers::hasDisplay())
        GTEST_SKIP() << "no display to open the editor on";

    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();

    for (int round = 0; round < openCloseRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->hasEditor());

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        {
            EditorHolder window (*editor);
            pumpMessages (round == 0 ? 800 : 100);

            ASSERT_NE (window.getPeer(), nullptr);
            EXPECT_TRUE (window.isShowing());
            EXPECT_GE (editor->getWidth(), smallestEditorWidth);
            EXPECT_GE (editor->getHeight(), smallestEditorHeight);
            EXPECT_LE (editor->getWidth(), largestPlausibleSide);
            EXPECT_LE (editor->getHeight(), largestPlausibleSide);
            EXPECT_EQ (window.getWidth(), editor->getWidth());
            EXPECT_EQ (window.getHeight(), editor->getHeight());

            if (round == 0)
            {
                const auto shot = grabWindow (*window.getPeer(), editor->getWidth(), editor->getHeight());

                if (shot.isValid())
                {
                    auto file = screenshotFile();
                    file.deleteFile();
                    juce::FileOutputStream out (file);
                    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
                    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
                }
            }
        }

        editor.reset();
        pumpMessages (20);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);

        plugin->releaseResources();
        plugin.reset();
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore) << "no window outlives its editor";
    }
}
