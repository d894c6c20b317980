#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace test_images
{

/** A picture of opaque coloured noise, the same for the same size. */
inline juce::Image makeNoiseImage (juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image (format, width, height, false, juce::SoftwareImageType());
    juce::Random random (42);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

    return image;
}

} // namespace test_images

/** JPEG files for tests of image loading: encoded by the framework, then cut,
    damaged or rebuilt segment by segment. */
namespace jpeg_test_files
{

/** A picture of coloured noise, so that the compressed data is long enough to
    cut in the middle. */
inline juce::MemoryBlock makeNoiseJpeg (int width = 64, int height = 48)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (test_images::makeNoiseImage (juce::Image::RGB, width, height), out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock makeFlatJpeg (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** One marker segment of a file: its code and, unless it stands alone, its content. */
struct Segment
{
    juce::uint8 marker;
    juce::MemoryBlock content;
};

constexpr juce::uint8 startOfImage = 0xd8;
constexpr juce::uint8 startOfScan = 0xda;
constexpr juce::uint8 baselineFrame = 0xc0;
constexpr juce::uint8 progressiveFrame = 0xc2;
constexpr juce::uint8 huffmanTable = 0xc4;
constexpr juce::uint8 firstApplicationSegment = 0xe0;

/** The segments of a well-formed file from its first marker after the start of
    image up to and including the first scan's header; what follows is the rest. */
inline std::vector<Segment> splitHeaders (const juce::MemoryBlock& jpeg, juce::MemoryBlock& rest)
{
    std::vector<Segment> segments;
    const auto* bytes = static_cast<const juce::uint8*> (jpeg.getData());
    size_t offset = 2;

    for (;;)
    {
        const auto marker = bytes[offset + 1];
        const auto length = (size_t) ((bytes[offset + 2] << 8) | bytes[offset + 3]);
        segments.push_back ({ marker, juce::MemoryBlock (bytes + offset + 4, length - 2) });
        offset += 2 + length;

        if (marker == startOfScan)
            break;
    }

    rest = juce::MemoryBlock (bytes + offset, jpeg.getSize() - offset);
    return segments;
}

/** A file from its segments and the rest, each segment written with its length. */
inline juce::MemoryBlock joinHeaders (const std::vector<Segment>& segments, const juce::MemoryBlock& rest)
{
    juce::MemoryOutputStream out;
    out.writeByte ((char) 0xff);
    out.writeByte ((char) startOfImage);

    for (const auto& segment : segments)
    {
        out.writeByte ((char) 0xff);
        out.writeByte ((char) segment.marker);
        out.writeShortBigEndian ((short) (segment.content.getSize() + 2));
        out << segment.content;
    }

    out << rest;
    return out.getMemoryBlock();
}

/** A frame header's content: precision, height, width, then one component. */
inline juce::MemoryBlock frameHeader (juce::uint16 width, juce::uint16 height)
{
    juce::MemoryOutputStream out;
    out.writeByte (8);
    out.writeShortBigEndian ((short) height);
    out.writeShortBigEndian ((short) width);
    const juce::uint8 oneComponent[] { 1, 1, 0x11, 0 };
    out.write (oneComponent, sizeof (oneComponent));
    return out.getMemoryBlock();
}

/** Offset of the first segment with the marker, counted from the file's start. */
inline size_t findSegment (const juce::MemoryBlock& jpeg, juce::uint8 marker)
{
    juce::MemoryBlock rest;
    size_t offset = 2;

    for (const auto& segment : splitHeaders (jpeg, rest))
    {
        if (segment.marker == marker)
            return offset;

        offset += 4 + segment.content.getSize();
    }

    return 0;
}

inline juce::MemoryBlock cutShortInTheCompressedData()
{
    auto jpeg = makeNoiseJpeg();
    juce::MemoryBlock rest;
    splitHeaders (jpeg, rest);
    jpeg.setSize (jpeg.getSize() - rest.getSize() / 2);
    return jpeg;
}

inline juce::MemoryBlock cutShortInItsHeaders()
{
    auto jpeg = makeNoiseJpeg();
    jpeg.setSize (findSegment (jpeg, huffmanTable) + 10);
    return jpeg;
}

/** A Huffman table whose code counts add up to far more than the 256 values a
    table holds; the segment's length still frames it, so only the decoder sees it. */
inline juce::MemoryBlock huffmanTableCountingTooManyCodes()
{
    auto jpeg = makeNoiseJpeg();
    const auto table = findSegment (jpeg, huffmanTable);
    constexpr size_t countsOffset = 5; // marker, length, table class and id
    constexpr size_t codeLengths = 16;

    for (size_t i = 0; i < codeLengths; ++i)
        jpeg[table + countsOffset + i] = (char) 0xff;

    return jpeg;
}

} // namespace jpeg_test_files
