#pragma once
// The WAV writer's real file underneath, with the thread of every file call
// noted, and a disk that can fill up after a number of bytes or stall until
// released.

#include "media/CWavSink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace lwtest {

struct WatchedWavSink : lw::CWavSink {
    std::unique_ptr<lw::CWavSink> file = lw::MakeFileWavSink();
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    int headerWrites = 0;
    size_t capacity = SIZE_MAX, appended = 0;
    std::atomic<bool> stalled{false};

    void Note()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (std::find(threads.begin(), threads.end(), std::this_thread::get_id()) == threads.end())
            threads.push_back(std::this_thread::get_id());
    }
    bool Create(const std::string& path) override { return Note(), file->Create(path); }
    bool Append(const void* data, size_t bytes) override
    {
        Note();
        while (stalled.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (appended + bytes > capacity) {
            // A full disk takes what fits, then refuses.
            const size_t fits = capacity - appended;
            file->Append(data, fits);
            appended += fits;
            return false;
        }
        appended += bytes;
        return file->Append(data, bytes);
    }
    uint64_t Size() const override { return file->Size(); }
    bool WriteAt(uint64_t offset, const void* data, size_t bytes) override
    {
        Note();
        ++headerWrites;
        return file->WriteAt(offset, data, bytes);
    }
    void Close() override { Note(), file->Close(); }
    std::string Error() const override { return capacity == SIZE_MAX ? file->Error() : "No space left on device"; }
    bool CalledOn(std::thread::id id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(threads.begin(), threads.end(), id) != threads.end();
    }
};

} // namespace lwtest
