#include "engine/SharedVoiceData.h"

#include "sys/assets/CAssets.h"
#include "sys/assets/CPackedRecords.h"

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lw {

namespace {

// The bank a data-set key names ("bank -48.bank" ... "bank 79.bank" for
// banks 0 ... 127), or -1: exactly the keys the banks are looked up by.
int BankIndexOfKey(std::string_view key)
{
    constexpr std::string_view head = "bank ", tail = ".bank";
    if (!key.starts_with(head) || !key.ends_with(tail))
        return -1;
    const std::string_view number = key.substr(head.size(), key.size() - head.size() - tail.size());
    int note = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), note);
    if (error != std::errc() || end != number.data() + number.size() || std::to_string(note) != number)
        return -1;
    return note >= -48 && note < 80 ? note + 48 : -1;
}

// The rows of all banks in one block, mapped with its pages already in
// place. Taken one page fault at a time, the 4.6 MB of rows cost more than
// unpacking them (a fault is dear, in a virtual machine most of all); this
// way the kernel fills them in one call.
class RowBlock {
public:
    explicit RowBlock(size_t bytes)
    {
        if (bytes == 0)
            return;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED)
            return;
        m_mapping = std::make_shared<Mapping>(static_cast<int16_t*>(p), bytes);
    }

    // count samples of the block, or of memory of their own once it is used up.
    std::shared_ptr<int16_t[]> Take(size_t count)
    {
        if (!m_mapping || count > m_mapping->bytes / sizeof(int16_t) - m_used)
            return std::make_shared_for_overwrite<int16_t[]>(count);
        std::shared_ptr<int16_t[]> rows(m_mapping, m_mapping->base + m_used);
        m_used += count;
        return rows;
    }

    // Gives back the whole pages no rows took (the block was sized for the
    // whole data set, keys and headers included).
    void Trim()
    {
        if (!m_mapping)
            return;
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t kept = (m_used * sizeof(int16_t) + page - 1) / page * page;
        if (kept < m_mapping->bytes && munmap(reinterpret_cast<uint8_t*>(m_mapping->base) + kept, m_mapping->bytes - kept) == 0)
            m_mapping->bytes = kept;
    }

private:
    // The mapping as it stands after Trim: unmapping more than that at the
    // end could take pages the process has mapped since.
    struct Mapping {
        int16_t* base;
        size_t bytes;
        Mapping(int16_t* b, size_t n) : base(b), bytes(n) {}
        Mapping(const Mapping&) = delete;
        Mapping& operator=(const Mapping&) = delete;
        ~Mapping() { munmap(base, bytes); }
    };
    std::shared_ptr<Mapping> m_mapping;
    size_t m_used = 0;
};

// A bank file's rows, read from the stream straight into the bank's own
// memory: the one copy between the stored bytes and the vocoder.
// A record that is no bank file but still an entry leaves the bank empty, as
// the decoded dictionary would; one that makes no entry leaves it as it was.
void ReadBank(CUnpackStream& in, CPackedRecords& records, const CPackedRecords::Record& record, RowBlock& block, CBank& bank)
{
    if (!records.MakesEntry(record))
        return;
    bank.Init(nullptr, 0);
    uint8_t header[4];
    int nf = 0, nt = 0;
    if (record.type != CPackedRecords::kData || record.length < 4 || !in.Read(header)
        || !CBank::FileShape(header, record.length, nf, nt))
        return;
    const size_t count = static_cast<size_t>(nf) * static_cast<size_t>(nt);
    std::shared_ptr<int16_t[]> rows = block.Take(count);
    if (!in.Read(std::span(reinterpret_cast<uint8_t*>(rows.get()), 2 * count)))
        return;
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = 0; i < count; ++i)
            rows[i] = static_cast<int16_t>(static_cast<uint16_t>(rows[i]) >> 8 | static_cast<uint16_t>(rows[i]) << 8);
    bank.Adopt(std::move(rows), nf, nt);
}

// A data set that holds its dictionary in another form than the packed one
// is read whole, as any dictionary.
void LoadRobotBanksFromDictionary(CVoiceData& data)
{
    const std::optional<CPlist> banks = CAssets::DictionaryFromDataSet("Robot Banks");
    for (int i = 0; i < 128; ++i) {
        const CPlist* entry = banks ? banks->Find("bank " + std::to_string(i - 48) + ".bank") : nullptr;
        const auto* bytes = entry ? entry->AsData() : nullptr;
        data.banks[i].Init(bytes ? bytes->data() : nullptr, bytes ? bytes->size() : 0);
    }
}

void LoadRobotBanks(CVoiceData& data)
{
    std::optional<CUnpackStream> in = CAssets::OpenDataSet("Robot Banks");
    if (!in)
        return;
    CPackedRecords records(*in);
    if (!records.Valid()) {
        LoadRobotBanksFromDictionary(data);
        return;
    }
    RowBlock block(in->Remaining());
    CPackedRecords::Record record;
    while (records.Next(record))
        if (const int i = BankIndexOfKey(record.key); i >= 0)
            ReadBank(*in, records, record, block, data.banks[i]);
    block.Trim();
}

// The noise loop's file alone, passing over the rest of "Audio".
std::optional<std::vector<uint8_t>> NoiseLoopFile()
{
    constexpr std::string_view kKey = "LW Noise Loop.wav";
    std::optional<CUnpackStream> in = CAssets::OpenDataSet("Audio");
    if (!in)
        return std::nullopt;
    CPackedRecords records(*in);
    if (!records.Valid()) {
        const std::optional<CPlist> audio = CAssets::DictionaryFromDataSet("Audio");
        const CPlist* entry = audio ? audio->Find(kKey) : nullptr;
        const auto* wav = entry ? entry->AsData() : nullptr;
        return wav ? std::optional(*wav) : std::nullopt;
    }
    std::optional<std::vector<uint8_t>> wav;
    CPackedRecords::Record record;
    while (records.Next(record)) {
        if (record.key != kKey || !records.MakesEntry(record))
            continue;
        wav.reset();
        if (record.type == CPackedRecords::kData) {
            wav.emplace(record.length);
            in->Read(*wav);
        }
    }
    return wav;
}

void LoadNoiseLoop(CVoiceData& data)
{
    // 16-bit mono samples after a 44-byte header.
    const std::optional<std::vector<uint8_t>> wav = NoiseLoopFile();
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
