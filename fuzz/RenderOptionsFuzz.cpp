// The renderer's command line on any words: the option parser and the
// setting values it hands on (--set NAME=VALUE onto the settings, --set
// ADDR=VALUE onto a host parameter). Each word is one line of the input. A
// wrong word is refused with a reason.

#include "engine/CSettings.h"
#include "engine/SettingsFields.h"
#include "tools/render/ParameterValues.h"
#include "tools/render/RenderOptions.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words{"larkwell-render"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    lw::render::RenderOptions options;
    std::string error;
    if (!lw::render::ParseRenderOptions(static_cast<int>(argv.size()), argv.data(), options, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    lw::CSettings settings;
    for (const auto& [name, value] : options.sets) {
        if (lw::IsSettingsField(name) && !lw::SetSettingsFieldFromText(settings, name, value, error) && error.empty())
            std::abort();
        float parameter = 0;
        std::string why;
        if (lw::render::IsParameterAddress(name) && !lw::render::ParameterValueFromText(name, value, parameter, why)
            && why.empty())
            std::abort();
    }
    return 0;
}
