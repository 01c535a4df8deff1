#include "dsp/sampler/CFluentWriter.h"

#include "dsp/sampler/LevelRows.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace lw {

CFluentWriter::CFluentWriter() = default;

CFluentWriter::~CFluentWriter()
{
    Finish();
}

bool CFluentWriter::Start(const std::string& samplePath, const std::string& levelPath, int bands, int rowSamples)
{
    Finish();
    m_failed.store(false);
    // The rings come with the first recording: most units never record, and
    // a host may hold many units.
    if (m_samples.Empty()) {
        m_samples.Allocate(kRingSamples);
        // One row of at most 256 bands per 256 samples.
        m_rows.Allocate(kRingSamples);
    }
    m_samples.Reset();
    m_rows.Reset();
    m_wav = std::fopen(samplePath.c_str(), "wb");
    m_vol = std::fopen(levelPath.c_str(), "wb");
    if (!m_wav || !m_vol) {
        if (m_wav)
            std::fclose(m_wav);
        if (m_vol)
            std::fclose(m_vol);
        m_wav = m_vol = nullptr;
        m_failed.store(true);
        return false;
    }
    m_samplePath = samplePath;
    m_levelPath = levelPath;
    m_bands = bands;
    m_rowSamples = rowSamples;
    m_running = true;
    // Every 10 ms, which the rings absorb many times over.
    m_writer.Start(std::chrono::milliseconds(10), CPollingThread::OnStop::RunOnceMore, [this] { Drain(); });
    return true;
}

bool CFluentWriter::PutSamples(const float* samples, int n)
{
    if (!m_running || Failed())
        return false;
    // The sample file takes the floats as they are: little-endian on every
    // machine we build for.
    return n <= 0 || m_samples.Push(samples, static_cast<size_t>(n));
}

bool CFluentWriter::PutRow(const uint8_t* row)
{
    if (!m_running || Failed())
        return false;
    return m_rows.Push(row, static_cast<size_t>(m_bands));
}

void CFluentWriter::Drain()
{
    auto append = [this](std::FILE* f) {
        return [this, f](const auto* data, size_t n) {
            if (std::fwrite(data, sizeof(*data), n, f) == n)
                return true;
            m_failed.store(true, std::memory_order_release);
            return false;
        };
    };
    m_samples.Drain(append(m_wav));
    m_rows.Drain(append(m_vol));
}

int64_t CFluentWriter::Finish()
{
    if (!m_running)
        return 0;
    m_writer.Stop(); // empties the rings into the files
    m_running = false;
    if (std::fclose(m_wav) != 0)
        m_failed.store(true);
    if (std::fclose(m_vol) != 0)
        m_failed.store(true);
    m_wav = m_vol = nullptr;
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(m_samplePath, ec);
    const int64_t size = ec ? 0 : static_cast<int64_t>(bytes / sizeof(float));
    if (!CompleteLevelFile(m_levelPath, m_bands, size / m_rowSamples))
        m_failed.store(true);
    return size;
}

} // namespace lw
