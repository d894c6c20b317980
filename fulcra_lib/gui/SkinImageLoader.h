#pragma once

namespace fulcra
{

/** Reads the images of an editor's skin from disk.

    A skin folder is the user's to fill, so a file in it may hold anything. A
    file is read only when it is a regular file (RegularFileInputStream), and
    its PNG signature and image header are checked before the framework
    decodes it: a file that is not a PNG, has a side of zero or beyond the
    bound, or would decode to more pixels than any skin needs loads as missing,
    that is as an empty image, without a message. Decoded images are shared
    through juce::ImageCache under the key that juce::ImageCache::getFromFile
    uses, so an editor opened again gets the images that the cache still holds
    without decoding them again.

    Message thread: the editor's panel calls it while it is built. */
class SkinImageLoader
{
public:
    /** Longest side accepted. The tallest image of the product's skin, the knob's
        film strip of 129 frames, is 38,700 pixels high; this leaves room for
        larger frames and refuses absurd sizes such as 100000 x 1. */
    static constexpr juce::uint32 maxSide = 65536;

    /** Most pixels accepted: 2^24, that is 64 MiB once decoded to ARGB, and the
        decoder needs as much again while it works. The largest image of the
        product's skin, the knob's film strip of 300 x 38,700, has 11.6 million,
        so this leaves room for a re-rendered skin while an 8000 x 8000 image
        (64 million pixels, 256 MiB) is refused. */
    static constexpr juce::int64 maxPixels = juce::int64 (1) << 24;

    /** The image in the file; an empty image when the file is missing, is not a
        PNG, has a size refused above, or cannot be decoded. */
    static juce::Image load (const juce::File& imageFile);

    /** True when the stream starts with the PNG signature and an image header
        whose size is accepted. Reads at most the stream's first 24 bytes. */
    static bool hasAcceptableHeader (juce::InputStream& stream);

private:
    static juce::Image decode (const juce::File& imageFile);
    static bool isAcceptableSize (juce::uint32 width, juce::uint32 height);
};

} // namespace fulcra
