/*
 * Reads the input in chunks of 8192 mono frames, converts them to the host rate when the rates
 * differ, and queues them in pending. renderPending feeds pending to the host one block at a time,
 * interleaves the two output channels and writes them. When the input ends, the converted length
 * is trimmed or padded to match the input's duration, tailFrames of silence follow in pieces, and
 * the last short block is rendered too. Progress goes out about once per second of output, held
 * below 1 until the end, and the file is complete only after Close.
 */
#include "tools/render/RenderStreaming.h"

#include "sys/au/AUOfflineHost.h"
#include "sys/codec/AudioStream.h"
#include "tools/render/RenderInput.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lw::render {

bool RenderStreaming(RenderInput& input, au::AUOfflineHost& host, int block, int hostRate, size_t tailFrames,
    size_t expectedFrames, const std::string& path, SampleFormat format, const std::function<void(double)>& progress,
    const std::function<void()>& afterBlock, size_t& framesRead, std::string& error)
{
    // Reset first, so an early return reports only what was read.
    framesRead = 0;
    CAudioFileWriter writer;
    // The file always has two channels at the host rate; the unit is fed a single input channel.
    if (!writer.Open(path, hostRate, 2, format, error))
        return false;
    CStreamResampler resampler;
    // With equal rates the resampler is never initialised and chunks go straight into pending.
    const bool convert = hostRate != input.SampleRate();
    if (convert && !resampler.Init(input.SampleRate(), hostRate, error))
        return false;

    // out holds one block of interleaved left and right frames, hence twice the block.
    std::vector<float> chunk(8192), pending, out(2 * static_cast<size_t>(block));
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    // pending is compacted once per call, after its loop, not once per block.
    size_t used = 0; // frames of pending already rendered
    size_t done = 0, lastReport = 0;
    auto renderPending = [&](bool all) {
        // Without all, a partial block waits for more input. Example: block 256 and 600 frames
        // pending render two blocks and leave 88; with all, a third block of 88 frames follows.
        while (pending.size() - used >= static_cast<size_t>(block) || (all && used < pending.size())) {
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), pending.size() - used));
            const float* in[1] = {pending.data() + used};
            float* channels[2] = {left.data(), right.data()};
            // The error is set here, so the caller's disk message does not replace it.
            if (const au::AUAudioUnitStatus status = host.Render(in, static_cast<uint32_t>(n), channels); status != 0) {
                error = "the unit failed to render (status " + std::to_string(status) + ")";
                return false;
            }
            for (int i = 0; i < n; ++i) {
                out[2 * static_cast<size_t>(i)] = left[static_cast<size_t>(i)];
                out[2 * static_cast<size_t>(i) + 1] = right[static_cast<size_t>(i)];
            }
            if (afterBlock)
                afterBlock();
            // A failed write leaves error empty; the caller then supplies the disk message.
            if (!writer.Write(out.data(), n))
                return false;
            used += static_cast<size_t>(n);
            done += static_cast<size_t>(n);
            // Once per hostRate frames is once per second of output. The max with 1 keeps a zero
            // expectedFrames from dividing by zero, and 0.999 leaves 1.0 for the real end.
            if (progress && done - lastReport >= static_cast<size_t>(hostRate)) {
                lastReport = done;
                progress(std::min(0.999, static_cast<double>(done) / static_cast<double>(std::max<size_t>(expectedFrames, 1))));
            }
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<long>(used));
        used = 0;
        return true;
    };

    // Counts the input's frames after conversion, silence of the tail excluded.
    size_t converted = 0; // frames at the host rate the input has given
    for (bool end = false; !end;) {
        // A read of 0 frames marks the end; a negative count ends the render as a failure.
        const long got = input.Read(chunk.data(), static_cast<long>(chunk.size()), error);
        if (got < 0)
            return false;
        end = got == 0;
        framesRead += static_cast<size_t>(got);
        const size_t before = pending.size();
        if (convert) {
            if (!resampler.Process(chunk.data(), got, end, pending, error))
                return false;
        } else {
            pending.insert(pending.end(), chunk.begin(), chunk.begin() + got);
        }
        converted += pending.size() - before;
        // Example: 100000 frames at 44100 Hz to 48000 Hz give wanted = llround(108843.54) =
        // 108844. If the converter gave 108842, two zero frames are added; if 108846, two are
        // dropped, but only when that many frames are still unrendered.
        if (end && convert) {
            // The converter's last frames round either way: the output lasts
            // exactly as long as the input.
            const auto wanted = static_cast<size_t>(
                std::llround(static_cast<double>(framesRead) * hostRate / input.SampleRate()));
            if (converted < wanted)
                pending.resize(pending.size() + (wanted - converted), 0.0f);
            else if (converted > wanted && converted - wanted <= pending.size() - used)
                pending.resize(pending.size() - (converted - wanted));
        }
        // The tail is silence fed a piece at a time, so a long one costs no memory.
        for (size_t tail = end ? tailFrames : 0; tail > 0;) {
            // Pieces are at most 8192 frames, and each is rendered before the next, so pending
            // stays near one chunk plus one block.
            const size_t piece = std::min(tail, chunk.size());
            pending.resize(pending.size() + piece, 0.0f);
            tail -= piece;
            if (!renderPending(false))
                break;
        }
        // The final call renders the short last block at the end; an empty error here means the
        // writer failed.
        if (!renderPending(end)) {
            if (error.empty())
                error = "cannot write the output (disk full?)";
            return false;
        }
    }
    if (progress)
        progress(1.0);
    // The render succeeds only if the file closes.
    return writer.Close(error);
}

} // namespace lw::render
