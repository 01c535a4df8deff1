/*
 * Streams a file of 32-bit float samples into direct-mapped page slots that the render thread
 * reads without locks. Open counts the file's pages, fills the slots once itself and starts a
 * polling thread that runs Refresh every kRefreshMs. Refresh reads the position, direction and
 * anchors stored by other threads, and loads each wanted page whose slot holds a different one.
 * Load and ReadSlot share a tag rule: a slot's page is -1 while its data changes, so Read returns
 * either a sample of the right page or a miss.
 */
#include "dsp/sampler/CSampleCache.h"

#include <chrono>

namespace lw {

CSampleCache::CSampleCache()
    : m_play(new Slot[kPlayPages])
    , m_anchor(new Slot[kAnchors * kAnchorPages])
    , m_scratch(static_cast<size_t>(kPage))
{
    // Negative anchors are skipped by Refresh and ReadyFor, so no anchor window fills until
    // SetAnchors names a place.
    for (auto& a : m_anchorAt)
        a.store(-1);
}

CSampleCache::~CSampleCache()
{
    Close();
}

void CSampleCache::Open(const std::string& path, int64_t size)
{
    Close();
    // Ceiling division: 2500 samples give (2500 + 1023) >> 10 = 3 pages, the last one only partly
    // filled.
    m_pages = (size + kPage - 1) >> kPageBits;
    // The first pages are read here, so a play started right after opening
    // finds its start (and the markers) in memory.
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file)
        Refresh(m_file);
    // The thread starts even when the file did not open; its callback then does nothing and every
    // Read misses.
    m_streamer.Start(std::chrono::milliseconds(kRefreshMs), CPollingThread::OnStop::Return, [this] {
        if (m_file)
            Refresh(m_file);
    });
}

void CSampleCache::Close()
{
    // The thread stops before the file closes, so Refresh never reads a closed FILE.
    m_streamer.Stop();
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    // Tag -1 matches no page, so every Read misses until the next Open refills the slots; the play
    // position and anchors are kept as they were.
    for (int i = 0; i < kPlayPages; ++i)
        m_play[i].page.store(-1, std::memory_order_release);
    for (int i = 0; i < kAnchors * kAnchorPages; ++i)
        m_anchor[i].page.store(-1, std::memory_order_release);
    m_pages = 0;
}

void CSampleCache::SetPlayPosition(int64_t position, int direction)
{
    m_position.store(position, std::memory_order_relaxed);
    m_direction.store(direction < 0 ? -1 : 1, std::memory_order_relaxed);
}

void CSampleCache::SetAnchors(const int64_t (&positions)[kAnchors])
{
    for (int a = 0; a < kAnchors; ++a)
        m_anchorAt[a].store(positions[a], std::memory_order_relaxed);
    // No wake: the render thread moves markers too, and the streamer looks
    // again within its period anyway.
}

bool CSampleCache::ReadSlot(const Slot& slot, int64_t page, int64_t position, float& value)
{
    if (slot.page.load(std::memory_order_acquire) != page)
        return false;
    const float v = slot.data[position & (kPage - 1)].load(std::memory_order_relaxed);
    // The fence keeps the data read ahead of the second tag read. Load clears the tag before it
    // writes data, so a tag that changed in between means the value may mix two pages.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.page.load(std::memory_order_relaxed) != page)
        return false; // refilled under our feet
    value = v;
    return true;
}

bool CSampleCache::Read(int64_t position, float& value) const
{
    if (position < 0)
        return false;
    const int64_t page = position >> kPageBits;
    // Position 70000 is page 68, found in play slot 68 & 63 = 4 or at offset 68 & 15 = 4 of an
    // anchor window.
    if (ReadSlot(m_play[page & (kPlayPages - 1)], page, position, value))
        return true;
    for (int a = 0; a < kAnchors; ++a)
        if (ReadSlot(m_anchor[a * kAnchorPages + (page & (kAnchorPages - 1))], page, position, value))
            return true;
    return false;
}

bool CSampleCache::Cached(int64_t page) const
{
    if (page < 0 || page >= m_pages)
        return true; // nothing there to read
    float v;
    // A slot is tagged as a whole, so its first sample being readable stands for the entire page.
    return Read(page << kPageBits, v);
}

bool CSampleCache::ReadyFor(int64_t position, int direction, int64_t span) const
{
    if (!m_streamer.Running())
        return false;
    const int d = direction < 0 ? -1 : 1;
    // Position 5000 going forward over 3000 samples checks pages 3 (one behind page 4) up to 7
    // (8000 >> 10).
    const int64_t from = (position >> kPageBits) - d;
    const int64_t to = (position + d * span) >> kPageBits;
    for (int64_t p = from;; p += d) {
        if (!Cached(p))
            return false;
        if (p == to)
            break;
    }
    for (const auto& a : m_anchorAt) {
        const int64_t at = a.load(std::memory_order_relaxed);
        if (at >= 0 && (!Cached((at >> kPageBits) - 1) || !Cached(at >> kPageBits) || !Cached((at >> kPageBits) + 1)))
            return false;
    }
    return true;
}

void CSampleCache::Load(std::FILE* file, Slot& slot, int64_t page)
{
    slot.page.store(-1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    size_t got = 0;
    // The byte offset is page x 1024 samples x 4 bytes. A short read at the file's end leaves the
    // rest of the page zero, and a read of nothing leaves the tag at -1 so the page stays a miss.
    if (std::fseek(file, static_cast<long>(page * kPage * 4), SEEK_SET) == 0)
        got = std::fread(m_scratch.data(), sizeof(float), m_scratch.size(), file);
    for (size_t i = 0; i < m_scratch.size(); ++i)
        slot.data[i].store(i < got ? m_scratch[i] : 0.0f, std::memory_order_relaxed);
    if (got > 0)
        slot.page.store(page, std::memory_order_release);
}

void CSampleCache::Refresh(std::FILE* file)
{
    // The play window first, nearest page first: after a jump the render
    // needs the pages at the new place before those far ahead.
    const int64_t here = m_position.load(std::memory_order_relaxed) >> kPageBits;
    const int d = m_direction.load(std::memory_order_relaxed);
    auto want = [&](Slot* slots, int size, int64_t page) {
        if (page < 0 || page >= m_pages)
            return;
        Slot& slot = slots[page & (size - 1)];
        if (slot.page.load(std::memory_order_relaxed) != page)
            Load(file, slot, page);
    };
    // 48 pages ahead and 16 behind make 64 consecutive pages, so no two of them share a slot
    // modulo kPlayPages.
    for (int k = 0; k < kLeadPages; ++k)
        want(m_play.get(), kPlayPages, here + d * k);
    for (int k = 1; k <= kPlayPages - kLeadPages; ++k)
        want(m_play.get(), kPlayPages, here - d * k);
    for (int a = 0; a < kAnchors; ++a) {
        const int64_t at = m_anchorAt[a].load(std::memory_order_relaxed);
        if (at < 0)
            continue;
        for (int k = 0; k < kAnchorPages; ++k)
            want(m_anchor.get() + a * kAnchorPages, kAnchorPages, (at >> kPageBits) - kAnchorPages / 2 + k);
    }
}

} // namespace lw
