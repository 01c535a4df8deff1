/*
 * Turns the render tool's command line into RenderOptions. One pass over argv fills fields and
 * lists; an option that needs a value takes the next argument, and any other argument not starting
 * with '-' is kept as a file name. Help and the list options end parsing without file names.
 * Otherwise --keep-sample needs --sample, a lone file name with --sample becomes OUTPUT with the
 * sample as INPUT, and the output name is checked against other audio extensions. Every failure
 * sets a one-line error and returns false at once.
 */
#include "tools/render/RenderOptions.h"

#include "engine/HostRates.h"
#include "engine/Parameters.h"
#include "sys/foundation/FourCC.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace lw::render {

namespace {

// from_chars does not take a leading '+', so it is skipped here and "+7" gives 7; a '-' stays for
// from_chars to read.
bool ParseInt(std::string_view s, int& out)
{
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    // The checks refuse "" and a lone "+", trailing text as in "12a", and a value out of int
    // range, which from_chars reports as an error.
    return first != last && ec == std::errc() && ptr == last;
}

bool ParseIntList(std::string_view s, std::vector<int>& out)
{
    out.clear();
    // An empty string gives an empty list and true, so "--keys ''" still sets hasKeys with no
    // keys.
    if (s.empty())
        return true; // an empty list: nothing latched
    size_t start = 0;
    // Allowing start == size lets a trailing comma yield an empty last item, which ParseInt
    // refuses; "3,,4" fails the same way. "48,60" reads 48, moves start to 3 and reads 60.
    while (start <= s.size()) {
        const size_t comma = s.find(',', start);
        const std::string_view item = s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        int v = 0;
        if (!ParseInt(item, v))
            return false;
        out.push_back(v);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return true;
}

// strtod skips leading white space, so " 1" passes, but trailing text such as "1 " does not;
// infinities and NaN fail the finite test.
bool ParseNumber(std::string_view v, double& out)
{
    const std::string s(v);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

// ADDRESS=VALUE@SECONDS with ADDRESS exactly one of the host parameters.
bool ParseAutomation(std::string_view v, Automation& out, std::string& error)
{
    // The first '=' and the last '@' split the text: for "DeMi=0.5@2", eq is 4 and at is 8, giving
    // value "0.5" and time "2".
    const size_t eq = v.find('=');
    const size_t at = v.rfind('@');
    if (eq == std::string_view::npos || at == std::string_view::npos || at < eq) {
        error = "--automate takes ADDRESS=VALUE@SECONDS, not '" + std::string(v) + "'";
        return false;
    }
    const std::string_view address = v.substr(0, eq);
    // As with --set addresses, only an exact four-character address the table returns as itself is
    // accepted.
    const ParameterInfo* info = address.size() == 4 ? FindParameter(static_cast<uint32_t>(FourCC(address))) : nullptr;
    if (!info || info->address != FourCC(address)) {
        error = "--automate: '" + std::string(address) + "' is not a parameter address (such as DeMi or Eq05)";
        return false;
    }
    double value = 0, seconds = 0;
    // The value is only checked as a finite number here, not against the parameter's range.
    if (!ParseNumber(v.substr(eq + 1, at - eq - 1), value)) {
        error = "--automate: the value in '" + std::string(v) + "' is not a number";
        return false;
    }
    // A time of exactly 0 is accepted.
    if (!ParseNumber(v.substr(at + 1), seconds) || seconds < 0) {
        error = "--automate: the time in '" + std::string(v) + "' is not a number of seconds from 0";
        return false;
    }
    out = {info->address, static_cast<float>(value), seconds};
    return true;
}

} // namespace

const char* RenderUsage()
{
    return "usage: larkwell-render [options] INPUT OUTPUT\n"
           "       larkwell-render --sample FILE|NAME [options] [INPUT] OUTPUT\n"
           "Renders an audio file through the Larkwell engine into a stereo WAV file. INPUT is any\n"
           "file --sample takes (WAV, AIFF, FLAC, Ogg, MP3, AAC in .m4a, ...), mixed to mono.\n"
           "A fresh unit starts on the factory preset CYLON SILVER (the effects) or TEST KEYS\n"
           "(the instrument), as it does in a plug-in host.\n"
           "\n"
           "  --preset FILE|NAME   start from a preset: an XML property list of the preset dictionary,\n"
           "                       applied as a host restores its saved state, or the name of a\n"
           "                       preset in the library, in any letter case (before --set, --keys\n"
           "                       and --registers)\n"
           "  --plain              start from the unit's built-in settings instead (ROBOT on key 48,\n"
           "                       no effects), as a host restoring such a state would\n"
           "  --list-presets       list the preset library\n"
           "  --export-preset FILE write the settings the render starts from as such a file\n"
           "  --sample FILE|NAME   play a sample in sampler mode, as the Larkwell app does: an audio\n"
           "                       file is imported for this render only (see --keep-sample), a name\n"
           "                       plays that library sample; --set Sample_Speed, Sample_Start,\n"
           "                       Sample_End, Sample_LoopStart, Sample_LoopEnd and Sample_LoopMode\n"
           "                       control it; it starts at once, or with the first note of --midi or\n"
           "                       --keys; without INPUT the render lasts as long as the sample\n"
           "  --keep-sample        keep the sample --sample FILE imports in the sample library\n"
           "  --list-samples       list the sample library\n"
           "  --tape-out FILE      record the render with the tape recorder, as the Larkwell app does,\n"
           "                       and export the tape to FILE: .wav (16-bit) or .m4a (AAC 128 kbps);\n"
           "                       the tape is not kept in the library\n"
           "  --set NAME=VALUE     set a setting (field name such as Voice_Mode, Delay_Mix) or a\n"
           "                       host parameter (four-character address such as DeMi); VALUE is a\n"
           "                       number, true/false or a code such as robo, within what it takes\n"
           "                       (--list-settings); repeatable\n"
           "  --keys K1,K2,...     latch exactly these keys (0-127, key 57 is A 220 Hz); the instrument,\n"
           "                       which latches nothing, holds them down for the whole render\n"
           "  --registers R1,...   set exactly these registers (semitones, -24 to 24)\n"
           "  --midi FILE          play a Standard MIDI File (format 0 or 1) into the unit: notes,\n"
           "                       controllers, program changes and pitch bend at their times\n"
           "  --automate ADDR=VALUE@SECONDS\n"
           "                       change a host parameter (address such as DeMi) at a time, as host\n"
           "                       automation does; repeatable\n"
           "  --list-events        print each event as it reaches the unit: host sample time, kind, data\n"
           "  --kind K             the unit to load: aufx (effect, default), aumf (music effect) or\n"
           "                       aumu (instrument: no audio input, notes from --midi and --keys)\n"
           "  --block N            host block size in frames, 1 to 4096 (default 256)\n"
           "  --host-rate HZ       run the unit as a host at this rate (default: the input's rate)\n"
           "  --tail SECONDS       render this much silence after the input\n"
           "  --format F           wav16, wav24 or float (default float)\n"
           "  --list-settings      list every setting and host parameter with what it takes\n"
           "  -q                   no progress bar\n"
           "  -h, --help           this text\n";
}

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& out, std::string& error)
{
    std::vector<std::string> positional;
    // Starting at 1 skips the program name in argv[0].
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // It consumes the next argument by moving i past it, and fails when the option is the last
        // argument.
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "-h" || arg == "--help") {
            out.help = true;
        } else if (arg == "-q" || arg == "--quiet") {
            out.quiet = true;
        } else if (arg == "--set") {
            if (!value(v))
                return false;
            const size_t eq = v.find('=');
            // Only the split is checked: "=1" is refused, but "Delay_Mix=" passes with an empty
            // value.
            if (eq == std::string_view::npos || eq == 0) {
                error = "--set takes NAME=VALUE, not '" + std::string(v) + "'";
                return false;
            }
            // Pairs keep command-line order, repeats included.
            out.sets.emplace_back(std::string(v.substr(0, eq)), std::string(v.substr(eq + 1)));
        } else if (arg == "--preset" || arg == "--export-preset" || arg == "--midi" || arg == "--tape-out"
            || arg == "--sample") {
            if (!value(v))
                return false;
            if (v.empty()) {
                error = std::string(arg) + " needs a file name";
                return false;
            }
            // The .wav/.m4a check is case-sensitive, so ".WAV" is refused here, unlike the
            // lower-cased output check below. The chained conditional then picks the field, with
            // --export-preset as the fallback, and a repeated option overwrites the earlier name.
            if (arg == "--tape-out" && !(v.ends_with(".wav") || v.ends_with(".m4a")) ) {
                error = "--tape-out FILE must end in .wav or .m4a, not '" + std::string(v) + "'";
                return false;
            }
            (arg == "--preset"      ? out.preset
                : arg == "--midi"   ? out.midi
                : arg == "--tape-out" ? out.tapeOut
                : arg == "--sample" ? out.sample
                                    : out.exportPreset)
                = std::string(v);
        } else if (arg == "--automate") {
            if (!value(v))
                return false;
            Automation a{};
            if (!ParseAutomation(v, a, error))
                return false;
            // Automations stay in command-line order; nothing sorts them here.
            out.automations.push_back(a);
        } else if (arg == "--list-settings") {
            out.listSettings = true;
        } else if (arg == "--list-presets") {
            out.listPresets = true;
        } else if (arg == "--list-samples") {
            out.listSamples = true;
        } else if (arg == "--keep-sample") {
            out.keepSample = true;
        } else if (arg == "--plain") {
            out.plain = true;
        } else if (arg == "--list-events") {
            out.listEvents = true;
        } else if (arg == "--keys") {
            if (!value(v))
                return false;
            // ParseIntList clears the list first, so a second --keys replaces the first one rather
            // than adding to it.
            if (!ParseIntList(v, out.keys)) {
                error = "--keys takes key numbers separated by commas, not '" + std::string(v) + "'";
                return false;
            }
            // The range is checked only after the whole list has parsed, and the first key outside
            // it is named.
            for (int k : out.keys)
                if (k < 0 || k > 127) {
                    error = "--keys: key " + std::to_string(k) + " is outside 0 to 127";
                    return false;
                }
            // hasKeys tells an explicit empty list apart from no --keys at all.
            out.hasKeys = true;
        } else if (arg == "--registers") {
            if (!value(v))
                return false;
            if (!ParseIntList(v, out.registers)) {
                error = "--registers takes semitones separated by commas, not '" + std::string(v) + "'";
                return false;
            }
            // An error here leaves the parsed registers in out, but the parse as a whole fails.
            for (int r : out.registers)
                if (r < -24 || r > 24) {
                    error = "--registers: register " + std::to_string(r) + " is outside -24 to 24";
                    return false;
                }
            out.hasRegisters = true;
        } else if (arg == "--kind") {
            if (!value(v))
                return false;
            if (v != "aumu" && v != "aufx" && v != "aumf") {
                error = "--kind takes aumu, aufx or aumf, not '" + std::string(v) + "'";
                return false;
            }
            out.kind = std::string(v);
        } else if (arg == "--block") {
            if (!value(v))
                return false;
            // "--block 0" parses but fails the range check.
            if (!ParseInt(v, out.block) || out.block < 1 || out.block > 4096) {
                error = "--block takes a frame count from 1 to 4096, not '" + std::string(v) + "'";
                return false;
            }
        } else if (arg == "--host-rate") {
            if (!value(v))
                return false;
            // The bounds come from the engine's host-rate limits.
            if (!ParseInt(v, out.hostRate) || out.hostRate < kMinHostRate || out.hostRate > kMaxHostRate) {
                error = "--host-rate takes a rate from " + std::to_string(kMinHostRate) + " to " + std::to_string(kMaxHostRate)
                    + " Hz, not '" + std::string(v) + "'";
                return false;
            }
        } else if (arg == "--tail") {
            if (!value(v))
                return false;
            std::string s(v);
            char* end = nullptr;
            // out.tail is written before it is checked; an invalid value ends the parse anyway.
            out.tail = std::strtod(s.c_str(), &end);
            // The limit is one hour of tail; "-0.5" and "1e9" are refused.
            if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(out.tail) || out.tail < 0 || out.tail > 3600) {
                error = "--tail takes seconds from 0 to 3600, not '" + s + "'";
                return false;
            }
        } else if (arg == "--format") {
            if (!value(v))
                return false;
            if (v == "wav16")
                out.format = SampleFormat::Pcm16;
            else if (v == "wav24")
                out.format = SampleFormat::Pcm24;
            else if (v == "float")
                out.format = SampleFormat::Float32;
            else {
                error = "--format takes wav16, wav24 or float, not '" + std::string(v) + "'";
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + std::string(arg);
            return false;
        } else {
            positional.emplace_back(arg);
        }
    }
    // These return before any file-name checks, so "--list-presets" works with no INPUT or OUTPUT,
    // and --keep-sample goes unchecked.
    if (out.help || out.listSettings || out.listPresets || out.listSamples)
        return true;
    if (out.keepSample && out.sample.empty()) {
        error = "--keep-sample needs --sample FILE";
        return false;
    }
    // A sample alone says how long the render is: a file is also the input,
    // a library sample's length is known once the unit has its library.
    if (!out.sample.empty() && positional.size() == 1) {
        // With "--sample voice.wav out.wav", the input becomes voice.wav and the output out.wav;
        // with two file names the sample is not inserted, and with none the count check below
        // fails.
        positional.insert(positional.begin(), out.sample);
        out.inputFromSample = true;
    }
    if (positional.size() != 2) {
        // Zero or one name gets the "required" message, and three or more get "too many".
        error = positional.size() < 2 ? "INPUT and OUTPUT files are required" : "too many file arguments";
        return false;
    }
    out.input = positional[0];
    out.output = positional[1];
    // The output is always a WAV file: a name that promises another format
    // (or standard output) is refused rather than quietly given a WAV.
    if (out.output == "-") {
        error = "the output goes to a file, not to standard output: name a .wav file";
        return false;
    }
    // The dot counts only when no '/' follows it, so "take.2/out" has no extension and passes.
    const size_t dot = out.output.rfind('.');
    if (dot != std::string::npos && out.output.find('/', dot) == std::string::npos) {
        std::string extension = out.output.substr(dot + 1);
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Extensions not in the list, such as .wav, .txt or none at all, pass and still get WAV
        // data.
        for (const char* other : {"flac", "mp3", "ogg", "oga", "opus", "m4a", "aac", "aif", "aiff", "caf", "au", "w64"})
            if (extension == other) {
                error = "the output '" + out.output + "' is written as a WAV file, not ." + extension + ": name it .wav";
                return false;
            }
    }
    return true;
}

} // namespace lw::render
