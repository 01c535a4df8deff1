#pragma once
// --sample: the render plays a sample in sampler mode, as our own app does.
// A file is imported into the sample library through the engine's own
// import (the unit records it while it plays in, here into silence that is
// thrown away), a name selects a library sample. Playback then starts at
// once, or with the keys when notes come.
//
// An imported sample is the render's own: its files go again when this
// object does, or when a signal ends the render, unless Keep stored it in
// the library for good.
//
// [main thread] The renderer's thread, which also renders.

#include "plugin/CScreenHooks.h"

#include <chrono>
#include <string>

namespace lw {
namespace au {
class AUAudioUnit;
class AUOfflineHost;
} // namespace au
class CUnitController;

namespace render {

class SampleIn : private CScreenHooks {
public:
    SampleIn() = default;
    ~SampleIn();
    SampleIn(const SampleIn&) = delete;
    SampleIn& operator=(const SampleIn&) = delete;

    // Tells the unit our own app hosts it and loads the sample: imported
    // (rendering the import through host, then moving the host back to
    // time 0) or selected by name. The new sample's name in name.
    bool Load(au::AUAudioUnit& unit, CUnitController& controller, au::AUOfflineHost& host, int block,
        const std::string& fileOrName, std::string& name, std::string& error);
    // The loaded sample's length at the library's rate, kRate; 0 when its
    // audio is missing.
    long long Frames() const;
    static const int kRate;
    // Starts playing at once (no notes will come to start it).
    void Play();
    // Between host blocks: an offline render outruns the disk, so it waits
    // until the sampler has the next block in memory.
    void Throttle(int frames);
    // The imported sample becomes a library sample every instance sees.
    // False, with the reason, when its entry cannot be stored (a read-only
    // or full disk); the sample then goes as if it had never been kept.
    bool Keep(std::string& error);

private:
    void DisplayText(const std::string& first, const std::string& second, int level, double seconds) override;
    void Alert(const std::string& title, const std::string& message, const std::vector<CMenuAction>& actions) override;

    void Forget();

    CUnitController* m_controller = nullptr;
    std::string m_lastAlert;
    std::string m_importedID; // the render's own sample, until kept
    std::chrono::steady_clock::time_point m_touched;
};

} // namespace render
} // namespace lw
