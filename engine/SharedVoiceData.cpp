#include "engine/SharedVoiceData.h"

#include "sys/assets/CAssets.h"

#include <mutex>
#include <optional>
#include <string>

namespace lw {

namespace {

void LoadRobotBanks(CVoiceData& data)
{
    const std::optional<CPlist> banks = CAssets::DictionaryFromDataSet("Robot Banks");
    for (int i = 0; i < 128; ++i) {
        const CPlist* entry = banks ? banks->Find("bank " + std::to_string(i - 48) + ".bank") : nullptr;
        const auto* bytes = entry ? entry->AsData() : nullptr;
        data.banks[i].Init(bytes ? bytes->data() : nullptr, bytes ? bytes->size() : 0);
    }
}

void LoadNoiseLoop(CVoiceData& data)
{
    // 16-bit mono samples after a 44-byte header.
    const std::optional<CPlist> audio = CAssets::DictionaryFromDataSet("Audio");
    const CPlist* entry = audio ? audio->Find("LW Noise Loop.wav") : nullptr;
    const auto* wav = entry ? entry->AsData() : nullptr;
    if (!wav || wav->size() <= 44) {
        data.noise.Init(nullptr, 0, true);
        return;
    }
    data.noise.Init(wav->data() + 44, static_cast<int>((wav->size() - 44) / 2), true);
}

} // namespace

std::shared_ptr<const CVoiceData> SharedVoiceData()
{
    static std::mutex lock;
    static std::weak_ptr<const CVoiceData> current;
    std::lock_guard guard(lock);
    if (std::shared_ptr<const CVoiceData> alive = current.lock())
        return alive;
    auto data = std::make_shared<CVoiceData>();
    LoadRobotBanks(*data);
    LoadNoiseLoop(*data);
    current = data;
    return data;
}

} // namespace lw
