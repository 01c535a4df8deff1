/*
 * Shared helpers for the media tests. MediaPath gives each test process its own scratch folder.
 * ToneFrames builds a sine. WriteFrames sends interleaved frames through the AAC encoder or the
 * file writer. ReadAll pulls a file back whole through CReadAudioFile. ToneFrequency and Cents
 * measure pitch, the byte helpers cut files short, and HaveTool and RunTool call outside programs.
 */
#include "MediaFiles.h"

#include "media/CReadAudioFile.h"
#include "sys/codec/AacEncoder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <unistd.h>

namespace lwtest {

std::string MediaPath(const std::string& name)
{
    // Removed when the process ends.
    static const struct Folder {
        // The process id in the name keeps parallel test processes apart; the static is built on
        // the first call.
        std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lw-media-" + std::to_string(::getpid()));
        Folder()
        {
            // Clearing first drops whatever an earlier process with the same id left behind.
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
        }
        ~Folder()
        {
            // The error_code overload keeps this destructor from throwing at exit.
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } folder;
    return (folder.dir / name).string();
}

std::vector<float> ToneFrames(double freq, int rate, int channels, double seconds, float amplitude)
{
    // 0.5 s at 44100 Hz rounds to 22050 frames, each with the same value in every channel.
    const auto n = static_cast<size_t>(std::lround(seconds * rate));
    std::vector<float> x(n * static_cast<size_t>(channels));
    for (size_t i = 0; i < n; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c)
            x[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = v;
    }
    return x;
}

bool WriteFrames(const std::string& path, const FileKind& kind, int rate, int channels, const std::vector<float>& interleaved,
    std::string& error)
{
    // A trailing partial frame is left out by the integer division.
    const long frames = static_cast<long>(interleaved.size() / static_cast<size_t>(channels));
    if (kind.m4a) {
        lw::CAacEncoder encoder;
        // Write runs only after Open succeeds, and Close only after both succeed.
        return encoder.Open(path, rate, channels, 0, error) && encoder.Write(interleaved.data(), frames) && encoder.Close(error);
    }
    lw::CAudioFileWriter writer;
    if (!writer.Open(path, kind.type, rate, channels, kind.format, 0, error))
        return false;
    writer.Write(interleaved.data(), frames);
    return writer.Close(error);
}

ReadBack ReadAll(const std::string& path, float rate, unsigned channels)
{
    ReadBack r;
    lw::CReadAudioFile file;
    // Open returns the length, or 0 on refusal; the error is taken either way so a refusal says
    // why.
    r.length = file.Open(path, rate, channels);
    r.error = file.Error();
    if (r.length == 0)
        return r;
    r.fileRate = file.FileSampleRate();
    r.fileChannels = file.FileChannels();
    // Sized by the delivered channel count, which may differ from the file's.
    std::vector<float> block(4096 * static_cast<size_t>(file.Channels()));
    for (int n; (n = file.Read(block.data(), 4096)) > 0;)
        r.frames.insert(r.frames.end(), block.begin(), block.begin() + n * file.Channels());
    // Read again so an error met while decoding is reported too.
    r.error = file.Error();
    return r;
}

double ToneFrequency(const float* x, size_t n, double rate)
{
    double first = -1, last = -1;
    long crossings = 0;
    // For n = 1000, i runs from 101 to 899.
    for (size_t i = n / 10 + 1; i < n - n / 10; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            // Linear interpolation: x[i-1] = -0.2 and x[i] = 0.6 put the crossing at i-1+0.25.
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // crossings-1 whole periods span first to last; with fewer than two crossings the result is 0.
    return crossings > 1 ? static_cast<double>(crossings - 1) * rate / (last - first) : 0.0;
}

double Cents(double f, double reference) { return 1200.0 * std::log2(f / reference); }

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool HaveTool(const char* name)
{
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunTool(const std::string& command, int& status)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
        out.append(buffer, n);
    // pclose gives the command's wait status, which is 0 only on a clean exit.
    status = ::pclose(p);
    return out;
}

} // namespace lwtest
