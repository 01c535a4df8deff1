#pragma once
// Keeps the parts of a sample file that playback can reach next in memory,
// so the render thread reads samples without touching the disk. A streaming
// thread of our own reads pages of 1024 samples into two kinds of window:
//
// - the play window, 64 pages (1.49 s at 44.1 kHz): 48 pages (1.1 s) from
//   the current one on in the direction of play and 16 behind (where the
//   fading reader of a jump still reads). A render call moves the reader
//   by at most |speed| x block samples, plus one jump to a period start
//   at most 800 samples beyond the ideal position; at a 512-sample block
//   and speed 4 that is under 3000 samples, so the 1.1 s lead, topped up
//   every 5 ms, leaves the disk about a second of slack.
// - four anchor windows of 16 pages (8 either side, 186 ms) around the
//   places a jump can land without warning: the loop start and end (a wrap)
//   and the start and end markers (a restart, or the reader falling outside
//   the range). They keep a jump served until the play window has moved
//   there, one refresh later.
//
// Memory is 128 pages, 512 KB, whatever the length of the sample.
//
// Each page is direct-mapped (page number modulo the window's size), so the
// wanted pages of a window never compete for a slot. A slot is refilled
// under a sequence tag: the render thread takes a sample only when the tag
// names its page before and after the read, and otherwise reports a miss
// rather than waiting.
//
// Open (which reads the first pages itself) and Close are [main thread];
// SetAnchors and SetPlayPosition [audio thread] or [main thread]; Read
// [audio thread]; ReadyFor [any thread].

#include "sys/foundation/CPollingThread.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lw {

class CSampleCache {
public:
    static constexpr int kPageBits = 10;
    static constexpr int64_t kPage = int64_t{1} << kPageBits;
    static constexpr int kPlayPages = 64;
    static constexpr int kLeadPages = 48;
    static constexpr int kAnchors = 4;
    static constexpr int kAnchorPages = 16;
    static constexpr int kRefreshMs = 5;

    CSampleCache();
    ~CSampleCache();
    CSampleCache(const CSampleCache&) = delete;
    CSampleCache& operator=(const CSampleCache&) = delete;

    // Starts streaming a file of `size` samples (32-bit floats), reading the
    // pages at the play position and the anchors before it returns. A file
    // that cannot be opened leaves every read a miss.
    void Open(const std::string& path, int64_t size);
    // Stops the streaming thread and forgets every page.
    void Close();

    // Where the main reader is and which way it goes (+1 or -1).
    void SetPlayPosition(int64_t position, int direction);
    // The places a jump may land; a negative position is unused.
    void SetAnchors(const int64_t (&positions)[kAnchors]);

    // [audio thread] The sample at `position`; false when it is not in memory.
    bool Read(int64_t position, float& value) const;
    // Whether every sample from one page behind `position` to `span` samples
    // on in `direction`, and the pages at each anchor, are in memory.
    bool ReadyFor(int64_t position, int direction, int64_t span) const;

private:
    struct Slot {
        std::atomic<int64_t> page{-1};
        std::atomic<float> data[kPage];
    };

    static bool ReadSlot(const Slot& slot, int64_t page, int64_t position, float& value);
    bool Cached(int64_t page) const;
    void Load(std::FILE* file, Slot& slot, int64_t page);
    void Refresh(std::FILE* file);

    std::unique_ptr<Slot[]> m_play;    // kPlayPages
    std::unique_ptr<Slot[]> m_anchor;  // kAnchors x kAnchorPages
    std::vector<float> m_scratch;      // one page as read from the file
    std::FILE* m_file = nullptr;       // the streaming thread's while it runs
    int64_t m_pages = 0;               // pages in the file
    std::atomic<int64_t> m_position{0};
    std::atomic<int> m_direction{1};
    std::atomic<int64_t> m_anchorAt[kAnchors];

    CPollingThread m_streamer;
};

} // namespace lw
