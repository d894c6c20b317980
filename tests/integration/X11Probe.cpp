#include "X11Probe.h"

// Xlib's macros (None, Status, Bool...) clash with JUCE's names, so only this
// file sees its headers.
#if JUCE_LINUX
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #include <dlfcn.h>
#endif

namespace host_testing
{

#if JUCE_LINUX

/** libX11 as JUCE itself uses it: loaded at run time, so the test binary links
    no X library. */
struct X11Probe::Connection
{
    Connection()
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY);

        if (library == nullptr)
            return;

        load (openDisplay, "XOpenDisplay");
        load (closeDisplay, "XCloseDisplay");
        load (getImage, "XGetImage");
        load (getWindowAttributes, "XGetWindowAttributes");
        load (queryTree, "XQueryTree");
        load (freeData, "XFree");

        if (openDisplay && closeDisplay && getImage && getWindowAttributes && queryTree && freeData)
            display = openDisplay (nullptr);
    }

    ~Connection()
    {
        if (display != nullptr)
            closeDisplay (display);

        if (library != nullptr)
            dlclose (library);
    }

    template <typename Function>
    void load (Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (dlsym (library, name));
    }

    bool hasViewableDescendant (Window window, int depth, int width, int height) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;

        if (queryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return false;

        bool found = false;

        for (unsigned int i = 0; i < numChildren && ! found; ++i)
        {
            XWindowAttributes attributes;

            if (getWindowAttributes (display, children[i], &attributes) == 0)
                continue;

            found = (depth >= 2 && attributes.map_state == IsViewable
                     && attributes.width == width && attributes.height == height)
                    || hasViewableDescendant (children[i], depth + 1, width, height);
        }

        if (children != nullptr)
            freeData (children);

        return found;
    }

    void* library = nullptr;
    Display* display = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    Status (*getWindowAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*freeData) (void*) = nullptr;
};

namespace
{
    Window windowOf (juce::ComponentPeer& peer) { return (Window) (juce::pointer_sized_uint) peer.getNativeHandle(); }
}

X11Probe::X11Probe() : connection (std::make_unique<Connection>()) {}
X11Probe::~X11Probe() = default;

bool X11Probe::isOpen() const { return connection->display != nullptr; }

bool X11Probe::isViewable (juce::ComponentPeer& peer) const
{
    XWindowAttributes attributes;
    return isOpen() && connection->getWindowAttributes (connection->display, windowOf (peer), &attributes) != 0
           && attributes.map_state == IsViewable;
}

bool X11Probe::showsNestedWindowOfSize (juce::ComponentPeer& peer, int width, int height) const
{
    return isOpen() && connection->hasViewableDescendant (windowOf (peer), 1, width, height);
}

juce::Image X11Probe::grab (juce::ComponentPeer& peer, int width, int height) const
{
    if (! isOpen())
        return {};

    auto* xImage = connection->getImage (connection->display, windowOf (peer), 0, 0, (unsigned int) width,
                                         (unsigned int) height, AllPlanes, ZPixmap);

    if (xImage == nullptr)
        return {};

    juce::Image result (juce::Image::RGB, width, height, false);

    {
        juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) (XGetPixel (xImage, x, y) | 0xff000000)));
    }

    XDestroyImage (xImage);
    return result;
}

#else

struct X11Probe::Connection {};

X11Probe::X11Probe() = default;
X11Probe::~X11Probe() = default;
bool X11Probe::isOpen() const { return false; }
bool X11Probe::isViewable (juce::ComponentPeer&) const { return false; }
bool X11Probe::showsNestedWindowOfSize (juce::ComponentPeer&, int, int) const { return false; }
juce::Image X11Probe::grab (juce::ComponentPeer&, int, int) const { return {}; }

#endif

} // namespace host_testing
