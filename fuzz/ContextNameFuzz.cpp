// The context name a host sets, which our own app uses as a message channel:
// any text, with or without the own-app marker in front, reaches the unit's
// message handling, then one block is rendered.

#include "fuzz/FuzzUnit.h"
#include "plugin/CGlobals.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lwfuzz::FuzzUnit loaded("aufx", 44100, 256);
    static const std::string marker = *lw::CGlobals::Info("AU_APP").AsString();
    std::string text(reinterpret_cast<const char*>(data), size);
    // The first byte chooses whether the text comes as our app's message.
    if (!text.empty() && (text[0] & 1))
        text = marker + text.substr(1);
    loaded.unit->setContextName(text);
    lw::CMainQueue::Get().Pump();
    loaded.RenderAndCheck(64);
    return 0;
}
