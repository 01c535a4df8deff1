/*
 * Converts one audio file into another in a single pass. ChooseOutput settles the container and
 * coding from the four-character codes or from dst's extension. The audio then goes block by block
 * from a CReadAudioFile into a Writer that hands it to the AAC encoder or the PCM/MP3 file writer.
 * The target of every write is a hidden file made by CreateTemporary beside dst, which is closed,
 * synced with SyncFile and renamed over dst only after every step succeeded, and unlinked
 * otherwise.
 */
#include "media/ConvertAudioFile.h"

#include "media/CReadAudioFile.h"
#include "sys/codec/AacEncoder.h"
#include "sys/codec/AudioStream.h"
#include "sys/foundation/FourCC.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace lw {

namespace {

// Float32 is never chosen from a container; only 'lpcm' with the float flag leads to it.
enum class Container { Wav, Aiff, Caf, M4a, Mp3 };
enum class Coding { Pcm16, Float32, Aac, Mp3 };

struct Output {
    Container container;
    Coding coding;
};

// Turns a four-character string into the same number a caller passes as fileType or formatID, so
// the two can be compared directly.
constexpr uint32_t Code(std::string_view s) { return static_cast<uint32_t>(FourCC(s)); }

// Linear PCM format flags as four-character-code callers spell them.
constexpr uint32_t kFlagFloat = 1, kFlagBigEndian = 2, kFlagSignedInteger = 4, kFlagPacked = 8, kFlagAlignedHigh = 16;

// The bytes the samples of one read take: 64 KiB of 16-bit frames.
constexpr long kBlockBytes = 65536;

// Quotes a code as 'WAVE' when all four bytes are printable ASCII, and otherwise gives it as eight
// hex digits, so an error message never carries control bytes.
std::string Quoted(uint32_t code)
{
    bool printable = true;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned c = (code >> shift) & 0xff;
        printable &= c >= 0x20 && c < 0x7f;
    }
    if (!printable) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08x", code);
        return hex;
    }
    std::string s = "'";
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((code >> shift) & 0xff);
    return s + "'";
}

const char* ContainerName(Container c)
{
    switch (c) {
    case Container::Wav: return "WAV";
    case Container::Aiff: return "AIFF";
    case Container::Caf: return "CAF";
    case Container::M4a: return "MPEG-4 (.m4a)";
    case Container::Mp3: return "MP3";
    }
    return "?";
}

// A nonzero fileType decides the container and the extension is then ignored; a nonzero formatID
// overrides the container's default coding. Any refusal fills error and returns nothing.
std::optional<Output> ChooseOutput(const std::string& dst, uint32_t fileType, uint32_t formatID, uint32_t flags,
    std::string& error)
{
    Container container = Container::Wav;
    if (fileType != 0) {
        if (fileType == Code("WAVE"))
            container = Container::Wav;
        else if (fileType == Code("AIFF"))
            container = Container::Aiff;
        else if (fileType == Code("caff"))
            container = Container::Caf;
        else if (fileType == Code("m4af"))
            container = Container::M4a;
        else if (fileType == Code("MPG3"))
            container = Container::Mp3;
        else {
            error = "file type " + Quoted(fileType) + " is not one this program writes ('WAVE', 'AIFF', 'caff', 'm4af', 'MPG3')";
            return std::nullopt;
        }
    } else {
        // extension() keeps the dot and the case, so "Take.WAV" gives "WAV" after the erase and is
        // refused; only the exact lower-case spellings below match.
        std::string ext = std::filesystem::path(dst).extension().string();
        if (!ext.empty())
            ext.erase(0, 1);
        if (ext == "wav")
            container = Container::Wav;
        else if (ext == "aiff")
            container = Container::Aiff;
        else if (ext == "caf")
            container = Container::Caf;
        else if (ext == "m4a")
            container = Container::M4a;
        else if (ext == "mp3")
            container = Container::Mp3;
        else {
            const std::string what = ext.empty() ? std::string("it has no type extension") : "'." + ext + "' is not a type";
            error = "cannot create '" + dst + "': " + what + " this program writes (wav, aiff, caf, m4a, mp3)";
            return std::nullopt;
        }
    }

    // The default coding always fits its container, so the compatibility check below can only fail
    // when formatID was given.
    Coding coding = container == Container::M4a ? Coding::Aac : container == Container::Mp3 ? Coding::Mp3 : Coding::Pcm16;
    if (formatID == Code("lpcm"))
        coding = Coding::Pcm16;
    else if (formatID == Code("aac "))
        coding = Coding::Aac;
    else if (formatID == Code(".mp3"))
        coding = Coding::Mp3;
    else if (formatID != 0) {
        error = "format " + Quoted(formatID) + " is not one this program writes ('lpcm', 'aac ', '.mp3')";
        return std::nullopt;
    }
    const bool pcmContainer = container == Container::Wav || container == Container::Aiff || container == Container::Caf;
    // Refuses pairs such as file type 'WAVE' with format 'aac ', or an .mp3 name with 'lpcm'.
    if ((coding == Coding::Pcm16 && !pcmContainer) || (coding == Coding::Aac && container != Container::M4a)
        || (coding == Coding::Mp3 && container != Container::Mp3)) {
        error = "format " + Quoted(formatID) + " cannot go into a " + ContainerName(container) + " file";
        return std::nullopt;
    }

    switch (coding) {
    case Coding::Pcm16:
        // Any bit outside the five known flags (the non-interleaved one among them) is refused, as
        // is float together with signed integer; flags 0 or signed integer alone give 16-bit.
        if ((flags & ~(kFlagFloat | kFlagBigEndian | kFlagSignedInteger | kFlagPacked | kFlagAlignedHigh)) != 0
            || ((flags & kFlagFloat) && (flags & kFlagSignedInteger))) {
            error = "format flags " + std::to_string(flags)
                + " are not ones this program writes for 'lpcm' (interleaved 16-bit integer or 32-bit float)";
            return std::nullopt;
        }
        // The byte order is the container's own (big for AIFF, little for WAV).
        if (flags & kFlagFloat)
            coding = Coding::Float32;
        break;
    case Coding::Aac:
        // Flags of 'aac ' name the MPEG-4 object type; 1 (main) and 2 (low
        // complexity) both play as the low complexity profile we encode.
        if (flags > 2) {
            error = "AAC object type " + std::to_string(flags) + " is not one this encoder makes (AAC-LC only)";
            return std::nullopt;
        }
        break;
    case Coding::Mp3:
        if (flags != 0) {
            error = "format flags " + std::to_string(flags) + " mean nothing for '.mp3'";
            return std::nullopt;
        }
        break;
    case Coding::Float32:
        break;
    }
    return Output{container, coding};
}

// A hidden name of our own beside dst, with dst's extension (encoders check
// it), created empty; "" with errno set when the folder takes no new file.
std::string CreateTemporary(const std::string& dst)
{
    // Shared by all calls in the process, so two conversions to the same dst at once still get
    // different names; the process id keeps other processes apart. For "/music/song.m4a" a name
    // looks like "/music/.song.partial-1234-0.m4a".
    static std::atomic<uint64_t> conversions{0};
    const std::filesystem::path target(dst);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = (target.parent_path()
            / ("." + target.stem().string() + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(conversions++)
                + target.extension().string()))
                                     .string();
        // O_EXCL makes the open fail on a name that exists, so the file is certainly new; EEXIST
        // tries the next number, any other error ends the search with errno as open left it.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

// The writers behind one interface for the loop.
class Writer {
public:
    // After Open exactly one of the two writers exists. M4a goes to the AAC encoder, and every
    // other container, MP3 included, goes to the file writer. Write and Close dispatch on which
    // one it is, so neither may be called before Open.
    bool Open(const std::string& path, const Output& out, int rate, int channels, int bitRate, std::string& error)
    {
        if (out.container == Container::M4a) {
            m_aac = std::make_unique<CAacEncoder>();
            return m_aac->Open(path, rate, channels, bitRate, error);
        }
        const AudioFileType type = out.container == Container::Aiff ? AudioFileType::Aiff
            : out.container == Container::Caf                       ? AudioFileType::Caf
            : out.container == Container::Mp3                       ? AudioFileType::Mp3
                                                                    : AudioFileType::Wav;
        m_pcm = std::make_unique<CAudioFileWriter>();
        return m_pcm->Open(path, type, rate, channels, out.coding == Coding::Float32 ? SampleFormat::Float32 : SampleFormat::Pcm16,
            bitRate, error);
    }
    bool Write(const float* interleaved, long frames)
    {
        return m_aac ? m_aac->Write(interleaved, frames) : m_pcm->Write(interleaved, frames);
    }
    bool Close(std::string& error) { return m_aac ? m_aac->Close(error) : m_pcm->Close(error); }

private:
    std::unique_ptr<CAacEncoder> m_aac;
    std::unique_ptr<CAudioFileWriter> m_pcm;
};

// The file's data on the disk before its name replaces the old file, or a
// crash just after the rename could leave an empty one.
bool SyncFile(const std::string& path)
{
    // Opened read-only just to flush it; false when the open, the fsync or the close fails.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

bool ConvertAudioFile(const std::string& src, const std::string& dst, int bitRate, const std::function<bool(float)>& progress,
    float sampleRate, int channels, long long maxFrames, uint32_t fileType, uint32_t formatID, uint32_t formatFlags,
    std::string* error)
{
    // Every early return goes through here, so error is written only when the caller gave one.
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (bitRate < 0)
        return fail("a bit rate of " + std::to_string(bitRate) + " makes no sense");
    // Besides NaN, infinities and negatives, this refuses positive rates that round to 0, such as
    // 0.4; exactly 0 means the source's rate.
    if (!std::isfinite(sampleRate) || sampleRate < 0 || (sampleRate > 0 && std::lround(sampleRate) < 1))
        return fail("a sample rate of " + std::to_string(sampleRate) + " Hz makes no sense");
    if (channels < 0)
        return fail("a channel count of " + std::to_string(channels) + " makes no sense");
    if (maxFrames < 0)
        return fail("a length of " + std::to_string(maxFrames) + " frames makes no sense");
    std::string why;
    const std::optional<Output> output = ChooseOutput(dst, fileType, formatID, formatFlags, why);
    if (!output)
        return fail(why);

    // Files have whole-number rates.
    CReadAudioFile reader;
    // A length of 0 is taken as failure, the reader's error giving the reason.
    const long long length = reader.Open(src, sampleRate > 0 ? static_cast<float>(std::lround(sampleRate)) : 0.0f,
        static_cast<unsigned>(channels));
    if (length == 0)
        return fail(reader.Error());
    const int outRate = static_cast<int>(std::lround(reader.SampleRate()));
    const int outChannels = reader.Channels();
    // For example, a source of 441000 frames at 44100 Hz read at 48000 Hz expects 480000 frames.
    // The floor of 1 keeps the progress division defined.
    const double expected = std::max(1.0, outRate * static_cast<double>(length) / reader.FileSampleRate());

    // dst is still untouched here; from this point every failure reaches the unlink below.
    const std::string temporary = CreateTemporary(dst);
    if (temporary.empty())
        return fail("cannot create '" + dst + "': " + std::strerror(errno));
    auto writer = std::make_unique<Writer>();
    bool ok = writer->Open(temporary, *output, outRate, outChannels, bitRate, why);
    // A failed Open leaves ok false, so the loop and Close are skipped and only the cleanup runs.
    if (!ok)
        why = "cannot create '" + dst + "': " + why;

    // Frames per read: for stereo, 65536 / 4 = 16384 frames, a buffer of 32768 floats; never below
    // 1 frame.
    const long block = std::max<long>(1, kBlockBytes / (2L * outChannels));
    std::vector<float> buffer(static_cast<size_t>(block) * static_cast<size_t>(outChannels));
    long long written = 0;
    while (ok) {
        long n = block;
        // With a limit, the last read is cut to what remains, and the loop stops once written
        // reaches maxFrames.
        if (maxFrames > 0) {
            n = static_cast<long>(std::min<long long>(n, maxFrames - written));
            if (n <= 0)
                break;
        }
        const int got = reader.Read(buffer.data(), static_cast<int>(n));
        // Nothing read ends the loop. It is a failure when the reader reports an error or when not
        // a single frame came, and otherwise it is the normal end of the source.
        if (got == 0) {
            if (!reader.Error().empty()) {
                ok = false;
                why = "cannot read '" + src + "': " + reader.Error();
            } else if (written == 0) {
                ok = false;
                why = "no audio could be read from '" + src + "'";
            }
            break;
        }
        if (!writer->Write(buffer.data(), got)) {
            ok = false;
            why = "cannot write '" + dst + "' (disk full?)";
            break;
        }
        written += got;
        // Cancelling does not break at once; ok turns false and the while condition ends the loop.
        if (progress && !progress(static_cast<float>(std::min(1.0, static_cast<double>(written) / expected)))) {
            ok = false;
            why = "the conversion was cancelled";
        }
    }
    // Close runs only on success; a failed or cancelled conversion destroys the writer without it.
    if (ok) {
        std::string closing;
        if (!writer->Close(closing)) {
            ok = false;
            why = "cannot write '" + dst + "': " + closing;
        }
    }
    // The writer is destroyed before the file is synced and renamed, on every path.
    writer.reset();
    if (ok && !SyncFile(temporary)) {
        ok = false;
        why = "cannot write '" + dst + "': " + std::strerror(errno);
    }
    // The temporary lies in dst's folder, so rename replaces dst in one step and never copies.
    if (ok && ::rename(temporary.c_str(), dst.c_str()) != 0) {
        ok = false;
        why = "cannot write '" + dst + "': " + std::strerror(errno);
    }
    // Every failure, cancellation included, removes the temporary file, so dst keeps what it held
    // before.
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(why);
    }
    return true;
}

} // namespace lw
