// larkwell-render: renders an audio file through the Larkwell unit, offline.

#include "engine/Parameters.h"
#include "engine/SettingsFields.h"
#include "plugin/CUnitController.h"
#include "sys/codec/AudioFile.h"
#include "sys/foundation/CMainQueue.h"
#include "tools/render/OfflineHost.h"
#include "tools/render/RenderOptions.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace lw;
using namespace lw::render;

int Fail(const std::string& message, int code = 1)
{
    std::fprintf(stderr, "larkwell-render: error: %s\n", message.c_str());
    return code;
}

bool ApplySetting(CSettings& settings, const std::string& name, const std::string& value, std::string& error)
{
    if (IsSettingsField(name))
        return SetSettingsFieldFromText(settings, name, value, error);
    if (name.size() == 4) {
        if (FindParameter(static_cast<uint32_t>(FourCC(name)))) {
            char* end = nullptr;
            const double v = std::strtod(value.c_str(), &end);
            if (value.empty() || end != value.c_str() + value.size()) {
                error = "parameter " + name + " takes a number, not '" + value + "'";
                return false;
            }
            settings.SetAudioUnitValueByParameter(static_cast<uint32_t>(FourCC(name)), static_cast<float>(v));
            return true;
        }
    }
    error = "unknown setting or parameter '" + name + "'";
    return false;
}

// A temporary file beside the output, renamed over it only on success, so a
// failed run never leaves a file that looks complete.
std::string TemporaryPathFor(const std::string& output)
{
    const std::filesystem::path p(output);
    const std::string name = "." + p.filename().string() + ".partial-" + std::to_string(getpid());
    return (p.parent_path() / name).string();
}

} // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    std::string error;
    if (argc < 2) {
        std::fputs(RenderUsage(), stderr);
        return 2;
    }
    if (!ParseRenderOptions(argc, argv, options, error))
        return Fail(error + " (see --help)", 2);
    if (options.help) {
        std::fputs(RenderUsage(), stdout);
        return 0;
    }

    CAudioData in;
    if (!ReadAudioFile(options.input, in, error))
        return Fail(error);
    std::vector<float> mono = MixToMono(in);
    const int hostRate = options.hostRate > 0 ? options.hostRate : in.sampleRate;
    if (hostRate < 8000 || hostRate > 384000)
        return Fail("the input's rate of " + std::to_string(in.sampleRate) + " Hz is not supported; use --host-rate");
    if (hostRate != in.sampleRate) {
        std::vector<float> converted;
        if (!ResampleOffline(mono, in.sampleRate, hostRate, converted, error))
            return Fail(error);
        mono.swap(converted);
    }
    mono.resize(mono.size() + static_cast<size_t>(options.tail * hostRate + 0.5), 0.0f);

    // Check the output place before spending time on the render.
    const std::string temporary = TemporaryPathFor(options.output);
    if (std::FILE* probe = std::fopen(temporary.c_str(), "wb")) {
        std::fclose(probe);
        std::remove(temporary.c_str());
    } else {
        return Fail("cannot write '" + options.output + "'");
    }

    // The engine holds several megabytes of fixed buffers: keep it off the stack.
    auto unit = std::make_unique<CUnitController>();
    CMainQueue::Get().AttachToCurrentThread();
    unit->Act("Init View");
    for (const auto& [name, value] : options.sets)
        if (!ApplySetting(unit->Settings, name, value, error))
            return Fail(error);
    if (options.hasKeys) {
        unit->Settings.Key.fill(false);
        for (int k : options.keys)
            unit->Settings.Key[static_cast<size_t>(k)] = true;
    }
    if (options.hasRegisters) {
        unit->Settings.Register.fill(false);
        for (int r : options.registers)
            unit->Settings.Register[static_cast<size_t>(r + 24)] = true;
    }
    unit->SetHostSampleRate(static_cast<float>(hostRate));
    unit->Act("Audio Specs");
    unit->SetReady();

    const bool showProgress = !options.quiet && isatty(STDERR_FILENO)
        && mono.size() > static_cast<size_t>(3 * hostRate);
    auto progress = [&](double fraction) {
        if (!showProgress)
            return;
        const int width = 40;
        const int filled = static_cast<int>(fraction * width + 0.5);
        std::fprintf(stderr, "\rrendering [%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
            std::string(static_cast<size_t>(width - filled), ' ').c_str(), static_cast<int>(fraction * 100 + 0.5));
        if (fraction >= 1.0)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    };

    COfflineHost host(*unit, options.block);
    CAudioData out;
    out.sampleRate = hostRate;
    out.channels = 2;
    host.Render(mono, out.samples, progress);

    if (!WriteWavFile(temporary, out, options.format, error)) {
        std::remove(temporary.c_str());
        return Fail(error);
    }
    std::error_code ec;
    std::filesystem::rename(temporary, options.output, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return Fail("cannot write '" + options.output + "': " + ec.message());
    }
    return 0;
}
