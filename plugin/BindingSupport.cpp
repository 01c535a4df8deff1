/*
 * Gives plug-in bindings three things: the unit's full state as XML text and back, a
 * musical-context block fed from a shared transport record, and a render loop that splits a host
 * block into unit-sized render calls. RestoreFullStateText parses the blob, then checks it, and
 * only then calls setFullState, so a refused blob changes nothing. MusicalContextOf and
 * RenderHostBlock work only through the caller's pointers and buffers.
 */
#include "plugin/BindingSupport.h"

#include "sys/archive/PlistXml.h"
#include "sys/foundation/FourCC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lw {

std::optional<std::string> FullStateText(au::AUAudioUnit& unit)
{
    std::string xml, error;
    // The conversion error text is dropped; the caller only gets no text.
    if (!PlistToXml(unit.fullState(), xml, error))
        return std::nullopt;
    return xml;
}

bool RestoreFullStateText(au::AUAudioUnit& unit, std::string_view text, std::string& error)
{
    const std::optional<CPlist> tree = PlistFromXml(text, error);
    if (!tree)
        return false;
    const au::AudioComponentDescription& ours = unit.componentDescription();
    // A missing or non-numeric key reads as -1.
    auto code = [&tree](const char* key) {
        const CPlist* v = tree->Find(key);
        return v && v->IsNumber() ? v->IntegerValue() : -1;
    };
    // The manufacturer and subtype stored in the state must equal this unit's own. Otherwise the
    // blob is refused before setFullState runs.
    if (!tree->IsDictionary() || code("manufacturer") != static_cast<int64_t>(ours.componentManufacturer)
        || code("subtype") != static_cast<int64_t>(ours.componentSubType)) {
        error = "the state was not saved by " + FourCCString(static_cast<int32_t>(ours.componentManufacturer)) + " "
            + FourCCString(static_cast<int32_t>(ours.componentSubType));
        return false;
    }
    unit.setFullState(*tree);
    return true;
}

au::AUHostMusicalContextBlock MusicalContextOf(const HostTransport* transport, const double* rate)
{
    return [transport, rate](double* tempo, double* numerator, int64_t* denominator, double* beat, int64_t* offset,
               double* downbeat) {
        // Both pointers are read on every call, not when the block is made, so each answer
        // reflects the current transport and rate.
        const HostTransport& t = *transport;
        if (!t.known)
            return false;
        if (tempo) *tempo = t.tempo;
        if (numerator) *numerator = t.beatsPerBar;
        if (denominator) *denominator = t.beatUnit;
        if (beat) *beat = t.beat;
        // This is the number of samples until the next whole beat. At beat 3.25, 120 beats per
        // minute and 48000 Hz, 0.75 beat lasts 0.375 s, which is 18000 samples. On a whole beat
        // the result is 0.
        if (offset) *offset = static_cast<int64_t>((std::ceil(t.beat) - t.beat) * 60.0 / t.tempo * *rate);
        if (downbeat) *downbeat = t.barStart;
        return true;
    };
}

void RenderHostBlock(au::AUAudioUnit& unit, uint64_t& position, uint32_t frames, uint32_t maxFrames,
    au::AURenderEvent* events, size_t eventCount, const float* in, float* left, float* right)
{
    using namespace au;
    size_t next = 0;
    for (uint32_t done = 0; done < frames;) {
        // A maxFrames of 0 is treated as 1, so each pass advances.
        const uint32_t n = std::min(frames - done, std::max<uint32_t>(maxFrames, 1));
        const auto start = static_cast<int64_t>(position);
        const size_t first = next;
        // Events that start before this slice ends are taken and chained into one list for this
        // call. An event earlier than position still goes into the first slice. Each head.next is
        // rewritten, so links set by the host are replaced.
        while (next < eventCount && events[next].head.eventSampleTime < start + n) {
            events[next].head.next = nullptr;
            if (next > first)
                events[next - 1].head.next = &events[next];
            ++next;
        }
        // The pull gives the unit the mono input at this slice's offset, copied into every buffer
        // it asks for, or silence when there is no input.
        const float* input = in ? in + done : nullptr;
        auto pull = [input](AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t k, int64_t,
                        AudioBufferList* list) -> AUAudioUnitStatus {
            for (uint32_t c = 0; c < list->mNumberBuffers; ++c) {
                if (input)
                    std::memcpy(list->mBuffers[c].mData, input, k * sizeof(float));
                else
                    std::memset(list->mBuffers[c].mData, 0, k * sizeof(float));
            }
            return kNoErr;
        };
        AudioBufferList out{};
        out.mNumberBuffers = 2;
        // The output buffers point straight into left and right at this slice's offset, so the
        // unit writes in place without a copy.
        out.mBuffers[0] = AudioBuffer{1, n * static_cast<uint32_t>(sizeof(float)), left + done};
        out.mBuffers[1] = AudioBuffer{1, n * static_cast<uint32_t>(sizeof(float)), right + done};
        const AudioTimeStamp timestamp{static_cast<double>(start), 0};
        AudioUnitRenderActionFlags flags = 0;
        // When the unit refuses the call, this slice is silenced rather than left with whatever
        // the unit wrote.
        if (unit.render(&flags, &timestamp, n, 0, &out, next > first ? &events[first] : nullptr, pull) != kNoErr) {
            std::memset(left + done, 0, n * sizeof(float));
            std::memset(right + done, 0, n * sizeof(float));
        }
        // position counts host samples, so the next slice's timestamp and event bound continue
        // from here.
        position += n;
        done += n;
    }
}

} // namespace lw
