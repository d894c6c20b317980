#pragma once

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include "JpegTestFiles.h"

#include <functional>
#include <vector>

/** PNG files for tests of image loading, written byte by byte so that they can
    be damaged on purpose or claim a huge size while staying small on disk. */
namespace png_test_files
{

/** The CRC-32 that PNG chunks carry (ISO 3309, reflected, as zlib computes it). */
inline juce::uint32 crc32 (const void* data, size_t size, juce::uint32 crc = 0)
{
    crc = ~crc;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= static_cast<const juce::uint8*> (data)[i];

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }

    return ~crc;
}

inline void writeBigEndian (juce::MemoryOutputStream& out, juce::uint32 value)
{
    out.writeIntBigEndian ((int) value);
}

/** Appends one chunk: length, type, data and the CRC over type and data. */
inline void writeChunk (juce::MemoryOutputStream& out, const char* type, const juce::MemoryBlock& data)
{
    juce::MemoryBlock typeAndData (type, 4);
    typeAndData.append (data.getData(), data.getSize());

    writeBigEndian (out, (juce::uint32) data.getSize());
    out.write (typeAndData.getData(), typeAndData.getSize());
    writeBigEndian (out, crc32 (typeAndData.getData(), typeAndData.getSize()));
}

inline void writeSignature (juce::MemoryOutputStream& out)
{
    const juce::uint8 signature[] { 137, 80, 78, 71, 13, 10, 26, 10 };
    out.write (signature, sizeof (signature));
}

/** A black greyscale image of one bit per pixel: a few kilobytes on disk even at
    8000 x 8000, where a decoder still allocates for every pixel. */
inline juce::MemoryBlock makeBlackPng (juce::uint32 width, juce::uint32 height)
{
    juce::MemoryOutputStream header;
    writeBigEndian (header, width);
    writeBigEndian (header, height);
    header.writeByte (1); // bit depth
    header.writeByte (0); // greyscale
    header.writeByte (0); // deflate
    header.writeByte (0); // adaptive filtering
    header.writeByte (0); // not interlaced

    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        const std::vector<char> row (1 + (width + 7) / 8, 0); // filter type 0, then the pixels

        for (juce::uint32 y = 0; y < height; ++y)
            zlib.write (row.data(), row.size());
    }

    juce::MemoryOutputStream png;
    writeSignature (png);
    writeChunk (png, "IHDR", header.getMemoryBlock());
    writeChunk (png, "IDAT", compressed.getMemoryBlock());
    writeChunk (png, "IEND", {});
    return png.getMemoryBlock();
}

/** A picture of coloured noise encoded by the framework, so that its compressed
    stream is long enough to damage in the middle. */
inline juce::MemoryBlock makeNoisePng (int width = 64, int height = 48)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (test_images::makeNoiseImage (juce::Image::ARGB, width, height), out);
    return out.getMemoryBlock();
}

/** Offset of the first chunk of the given type, or -1. */
inline int findChunk (const juce::MemoryBlock& png, const char* type)
{
    constexpr size_t signatureSize = 8;

    for (size_t offset = signatureSize; offset + 12 <= png.getSize();)
    {
        const auto* chunk = static_cast<const char*> (png.getData()) + offset;

        if (std::memcmp (chunk + 4, type, 4) == 0)
            return (int) offset;

        offset += 12 + juce::ByteOrder::bigEndianInt (chunk);
    }

    return -1;
}

/** Recomputes the CRC of the chunk at the given offset after its data was changed. */
inline void fixChunkCrc (juce::MemoryBlock& png, int chunkOffset)
{
    auto* chunk = static_cast<juce::uint8*> (png.getData()) + chunkOffset;
    const auto length = juce::ByteOrder::bigEndianInt (chunk);
    const auto crc = crc32 (chunk + 4, 4 + length);
    juce::uint8 bigEndian[4] { (juce::uint8) (crc >> 24), (juce::uint8) (crc >> 16), (juce::uint8) (crc >> 8), (juce::uint8) crc };
    std::memcpy (chunk + 8 + length, bigEndian, 4);
}

/** A damaged or unsuitable file in a skin folder. */
struct BadFile
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
    /** True when only the decoder can find the fault: the header is readable
        and declares a size within the product's skin budget. */
    bool headerLooksFine;
};

inline juce::MemoryBlock truncatedInTheCompressedStream()
{
    auto png = makeNoisePng();
    const auto data = findChunk (png, "IDAT");
    png.setSize ((size_t) data + 8 + (juce::ByteOrder::bigEndianInt (png.begin() + data) / 2));
    return png;
}

inline juce::MemoryBlock compressedStreamDamagedUnderAValidCrc()
{
    auto png = makeNoisePng();
    const auto data = findChunk (png, "IDAT");
    const auto length = (int) juce::ByteOrder::bigEndianInt (png.begin() + data);

    // An invalid zlib header, then garbage in the middle of the deflate stream.
    png[(size_t) data + 8] = (char) 0xff;
    png[(size_t) data + 9] = (char) 0xff;

    for (int i = length / 3; i < length / 2; ++i)
        png[(size_t) (data + 8 + i)] = (char) 0xa5;

    fixChunkCrc (png, data);
    return png;
}

inline juce::MemoryBlock wrongCrcOnTheCompressedStream()
{
    auto png = makeNoisePng();
    const auto data = findChunk (png, "IDAT");
    const auto length = juce::ByteOrder::bigEndianInt (png.begin() + data);
    png[(size_t) data + 8 + length + 3] ^= 0x01;
    return png;
}

inline juce::MemoryBlock signatureWithConvertedLineEnding()
{
    // What a text-mode transfer does to a PNG: "\r\n" in the signature becomes "\n".
    auto png = makeNoisePng();
    png.removeSection (4, 1);
    return png;
}

inline juce::MemoryBlock headerWithZeroWidth()
{
    auto png = makeBlackPng (16, 16);
    const auto header = findChunk (png, "IHDR");
    std::memset (png.begin() + header + 8, 0, 4);
    fixChunkCrc (png, header);
    return png;
}

/** Every kind of file that must load as missing, by name: damaged PNGs and
    JPEGs, files that are neither, and a size beyond the skin's budget. */
inline const std::vector<BadFile>& badFiles()
{
    static const std::vector<BadFile> files {
        { "ZeroBytes", [] { return juce::MemoryBlock(); }, false },
        { "TruncatedInsideTheHeader", [] { auto png = makeNoisePng(); png.setSize (20); return png; }, false },
        { "TruncatedInTheCompressedStream", truncatedInTheCompressedStream, true },
        { "TextFile", [] { return juce::MemoryBlock ("not an image\n", 13); }, false },
        { "SignatureWithConvertedLineEnding", signatureWithConvertedLineEnding, false },
        { "ZeroWidth", headerWithZeroWidth, false },
        { "Size8000x8000", [] { return makeBlackPng (8000, 8000); }, false },
        { "CompressedStreamDamagedUnderAValidCrc", compressedStreamDamagedUnderAValidCrc, true },
        { "WrongCrcOnTheCompressedStream", wrongCrcOnTheCompressedStream, true },
        { "JpegCutShortInItsHeaders", jpeg_test_files::cutShortInItsHeaders, false },
        { "JpegCutShortInTheCompressedData", jpeg_test_files::cutShortInTheCompressedData, true },
        { "JpegHuffmanTableCountingTooManyCodes", jpeg_test_files::huffmanTableCountingTooManyCodes, true },
    };

    return files;
}

inline std::string nameOf (const ::testing::TestParamInfo<BadFile>& info)
{
    return info.param.name;
}

inline void PrintTo (const BadFile& file, std::ostream* out)
{
    *out << file.name;
}

/** Writes the bytes as the whole file, also when there are none (the file then
    exists and is empty). */
inline void writeFile (const juce::File& file, const juce::MemoryBlock& content)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.deleteFile());
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();

    if (! content.isEmpty())
    {
        ASSERT_TRUE (out.write (content.getData(), content.getSize()));
    }
}

} // namespace png_test_files
