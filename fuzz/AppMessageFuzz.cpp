// A message any program of the app group can write for our app: decoded, and
// whatever it asks for is checked: a file to share never names a path, an
// address to open is only a web or mail address, a refusal says why.

#include "messaging/CAppMessageReceiver.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const lw::CAppMessage m = lw::DecodeAppMessage(text);
    using Kind = lw::CAppMessage::Kind;
    if (m.kind == Kind::Refused && m.reason.empty())
        std::abort();
    if (m.kind == Kind::ShareFile && (m.text.empty() || m.text.find('/') != std::string::npos || m.text == ".."))
        std::abort();
    if (m.kind == Kind::OpenURL) {
        std::string scheme = m.text.substr(0, m.text.find(':') + 1);
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme != "http:" && scheme != "https:" && scheme != "mailto:")
            std::abort();
        for (unsigned char c : m.text)
            if (c <= 0x20 || c == 0x7f)
                std::abort();
    }
    return 0;
}
