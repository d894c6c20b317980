#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

/** Files that are no regular files, put where the plug-in expects one: what a
    support folder may hold, by mistake or on purpose. */
namespace special_files
{

enum class Kind
{
    fifo,            // opening it for reading waits for a writer
    fifoWithWriter,  // opening it succeeds, reading waits for data
    directory,
    linkToFifo,
    linkToDevZero,   // endless zeros
    linkToDevUrandom // endless noise
};

inline const char* nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::fifo:             return "Fifo";
        case Kind::fifoWithWriter:   return "FifoWithWriter";
        case Kind::directory:        return "Directory";
        case Kind::linkToFifo:       return "LinkToFifo";
        case Kind::linkToDevZero:    return "LinkToDevZero";
        case Kind::linkToDevUrandom: return "LinkToDevUrandom";
    }

    return "?";
}

inline std::ostream& operator<< (std::ostream& os, Kind kind) { return os << nameOf (kind); }

constexpr Kind allKinds[] { Kind::fifo, Kind::fifoWithWriter, Kind::directory,
                            Kind::linkToFifo, Kind::linkToDevZero, Kind::linkToDevUrandom };

/** Puts a file of the kind at the path (creating its folder), replacing what
    was there, and keeps a FIFO's writer open while it lives. */
class SpecialFile
{
public:
    SpecialFile (Kind kind, const juce::File& path)
    {
        path.getParentDirectory().createDirectory();
        path.deleteRecursively();

        switch (kind)
        {
            case Kind::fifo:
                made = makeFifo (path);
                break;

            case Kind::fifoWithWriter:
                // Read and write: opens at once, and the FIFO then has a writer that never writes.
                made = makeFifo (path)
                    && (writer = ::open (path.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) >= 0;
                break;

            case Kind::directory:
                made = path.createDirectory().wasOk();
                break;

            case Kind::linkToFifo:
            {
                const auto target = path.getSiblingFile (path.getFileName() + ".fifo");
                made = makeFifo (target) && target.createSymbolicLink (path, true);
                break;
            }

            case Kind::linkToDevZero:
                made = juce::File ("/dev/zero").createSymbolicLink (path, true);
                break;

            case Kind::linkToDevUrandom:
                made = juce::File ("/dev/urandom").createSymbolicLink (path, true);
                break;
        }
    }

    /** False when the file could not be put in place. */
    bool wasMade() const noexcept { return made; }

    ~SpecialFile()
    {
        if (writer >= 0)
            ::close (writer);
    }

    SpecialFile (const SpecialFile&) = delete;
    SpecialFile& operator= (const SpecialFile&) = delete;

private:
    static bool makeFifo (const juce::File& path)
    {
        return ::mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0;
    }

    bool made = false;
    int writer = -1;
};

} // namespace special_files
