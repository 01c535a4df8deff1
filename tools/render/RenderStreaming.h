#pragma once
// The render itself: the input read, converted to the host rate, rendered
// through the unit host block by host block and written, a piece at a time,
// so memory stays small whatever the length of the input.
//
// [main thread] The renderer's thread.

#include "sys/codec/AudioFile.h"

#include <cstddef>
#include <functional>
#include <string>

namespace lw::au {
class AUOfflineHost;
}

namespace lw::render {

class RenderInput;

// Renders the whole input and tailFrames of silence after it into a new
// file at path. progress gets the fraction done now and then, afterBlock
// runs after each host block; framesRead is how much of the input there was.
bool RenderStreaming(RenderInput& input, au::AUOfflineHost& host, int block, int hostRate, size_t tailFrames,
    size_t expectedFrames, const std::string& path, SampleFormat format, const std::function<void(double)>& progress,
    const std::function<void()>& afterBlock, size_t& framesRead, std::string& error);

} // namespace lw::render
