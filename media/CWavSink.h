#pragma once
// The file calls of the WAV writer, behind one small interface: the writer
// never touches the file system itself, so a test can see on which thread
// every file call happens, or make the disk fail at a chosen byte.
//
// [writer thread, or the thread that opens and closes the writer] never the
// render thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lw {

class CWavSink {
public:
    virtual ~CWavSink() = default;
    // An empty file at path, replacing one that is there; false (with a reason
    // in Error) when it cannot be created.
    virtual bool Create(const std::string& path) = 0;
    // Appends bytes at the end; false when not all of them reached the file.
    virtual bool Append(const void* data, size_t bytes) = 0;
    // Bytes in the file, those of a failed append that did reach it included.
    virtual uint64_t Size() const = 0;
    // Overwrites bytes at offset (the header); false on failure.
    virtual bool WriteAt(uint64_t offset, const void* data, size_t bytes) = 0;
    virtual void Close() = 0;
    virtual std::string Error() const = 0;
};

// The real file. While it is open it holds an exclusive advisory lock, so a
// header repair in another process leaves a recording in progress alone.
std::unique_ptr<CWavSink> MakeFileWavSink();

} // namespace lw
