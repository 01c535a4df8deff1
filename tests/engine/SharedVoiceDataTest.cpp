// The voices' shared material as the engine loads it: the banks and the
// noise loop hold exactly what the data sets hold, and loading them takes
// the banks' memory once, not in copy after copy.

#include "engine/SharedVoiceData.h"

#include "sys/archive/KeyedArchive.h"
#include "sys/assets/CAssets.h"
#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/CPacker.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lw;

namespace {

// The noise loop as the dictionary of "Audio" holds it, played at its own
// speed for n samples.
std::vector<float> Played(const CSynth& synth, int n)
{
    std::vector<float> out(static_cast<size_t>(n));
    uint32_t position = 0;
    synth.ActVoice(out.data(), n, 1.0f, position);
    return out;
}

long MinorFaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

} // namespace

TEST(SharedVoiceData, HoldsWhatTheDataSetsHold)
{
    const std::shared_ptr<const CVoiceData> data = SharedVoiceData();
    const std::optional<CPlist> banks = CAssets::DictionaryFromDataSet("Robot Banks");
    ASSERT_TRUE(banks);
    int filled = 0;
    for (int i = 0; i < 128; ++i) {
        SCOPED_TRACE(i);
        const CPlist* entry = banks->Find("bank " + std::to_string(i - 48) + ".bank");
        CBank expected;
        if (entry && entry->AsData())
            expected.Init(entry->AsData()->data(), entry->AsData()->size());
        const CBank& bank = data->banks[i];
        ASSERT_EQ(bank.Empty(), expected.Empty());
        if (expected.Empty())
            continue;
        ++filled;
        ASSERT_EQ(bank.m_nf, expected.m_nf);
        ASSERT_EQ(bank.m_nt, expected.m_nt);
        EXPECT_EQ(std::memcmp(bank.Row(0), expected.Row(0), sizeof(int16_t) * bank.m_nf * bank.m_nt), 0);
    }
    EXPECT_EQ(filled, 128);

    const std::optional<CPlist> audio = CAssets::DictionaryFromDataSet("Audio");
    const CPlist::Bytes& wav = *audio->Find("LW Noise Loop.wav")->AsData();
    CSynth expected;
    expected.Init(wav.data() + 44, static_cast<int>((wav.size() - 44) / 2), true);
    ASSERT_GT(expected.Length(), 0);
    EXPECT_EQ(data->noise.Length(), expected.Length());
    EXPECT_EQ(Played(data->noise, 20000), Played(expected, 20000));
}

TEST(SharedVoiceData, DataSetsInOtherFormsReadAsTheirDictionaries)
{
    // Repeated keys (the later wins), a bank that is no bank file, and the
    // banks stored as a keyed archive instead of a packed dictionary.
    const std::vector<uint8_t> good{4, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0};
    CPlist first, later;
    first.Set("bank 0.bank", CPlist(CPlist::Bytes(good)));
    first.Set("bank 1.bank", CPlist(CPlist::Bytes(good)));
    later.Set("bank 0.bank", CPlist(CPlist::Bytes{1, 0, 1, 0, 9, 0}));
    later.Set("bank 1.bank", CPlist(3.0));
    std::vector<uint8_t> packed = *CPackedDictionary::Encode(first);
    const std::vector<uint8_t> more = *CPackedDictionary::Encode(later);
    packed.insert(packed.end(), more.begin() + 8, more.end());
    for (const bool asArchive : {false, true}) {
        SCOPED_TRACE(asArchive ? "keyed archive" : "packed dictionary");
        std::vector<uint8_t> stored = CPacker::Pack(packed, CPacker::Mode::G, 11);
        if (asArchive)
            stored = *DataFromDictionary(*CPackedDictionary::Decode(packed));
        CAssets::OverrideDataSetForTesting("Robot Banks", stored);
        {
            const std::shared_ptr<const CVoiceData> data = SharedVoiceData();
            EXPECT_EQ(data->banks[48].m_nt, 1);
            EXPECT_EQ(data->banks[48].m_nf, 1);
            EXPECT_EQ(data->banks[48].Row(0)[0], 9);
            EXPECT_TRUE(data->banks[49].Empty());
            EXPECT_TRUE(data->banks[50].Empty());
            EXPECT_GT(data->noise.Length(), 0);
        }
        CAssets::RestoreDataSetsForTesting();
    }
}

TEST(SharedVoiceData, LoadingTakesTheBanksMemoryOnce)
{
    // Each page of fresh memory the load touches costs a fault (a page the
    // kernel fills ahead counts as one too), and the faults were most of
    // its time: the banks' bytes were copied out four times. Now they go
    // once, beside the noise loop's copies and the data set's own pages.
    const long before = MinorFaultsOfThisThread();
    const std::shared_ptr<const CVoiceData> data = SharedVoiceData();
    const long faults = MinorFaultsOfThisThread() - before;
    size_t bankBytes = 0;
    for (const CBank& bank : data->banks)
        bankBytes += sizeof(int16_t) * static_cast<size_t>(bank.m_nf) * static_cast<size_t>(bank.m_nt);
    const long bankPages = static_cast<long>(bankBytes / static_cast<size_t>(sysconf(_SC_PAGESIZE)));
    RecordProperty("faults", std::to_string(faults));
    RecordProperty("bank_pages", std::to_string(bankPages));
    EXPECT_FALSE(data->banks[60].Empty());
    EXPECT_LT(faults, bankPages * 2);
}
