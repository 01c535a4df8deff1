/*
 * Opens libjack once per process and resolves every listed function into the table; OpenJackClient
 * uses that table to join a running server while JACK's own messages are silenced.
 */
#include "sys/jack/JackLibrary.h"

#include "sys/foundation/SharedLibrary.h"

#include <cstdio>

namespace lw {

namespace {

constexpr const char* kSoname = "libjack.so.0";

bool Load(JackLibrary& jack, std::string& error)
{
    void* library = OpenSharedLibrary(kSoname, error);
    if (!library)
        return false;
#define LW_RESOLVE(name) ResolveFunction(library, kSoname, #name, jack.name, error) &&
    // Each expansion adds one resolve followed by &&, so the chain stops at the first missing
    // function, whose name is left in error; the final true closes the expression.
    return LW_JACK_FUNCTIONS(LW_RESOLVE) true;
#undef LW_RESOLVE
}

void Quiet(const char*) {}

} // namespace

const JackLibrary* LoadJackLibrary(std::string& error)
{
    static CLoadedOnce<JackLibrary> state;
    return LoadOnce(state, Load, error);
}

jack_client_t* OpenJackClient(const std::string& name, const JackLibrary*& jack, std::string& error)
{
    std::string missing;
    jack = LoadJackLibrary(missing);
    if (!jack) {
        error = "JACK is not installed (" + missing + ")";
        return nullptr;
    }
    jack->jack_set_error_function(&Quiet);
    jack->jack_set_info_function(&Quiet);
    jack_status_t status{};
    jack_client_t* client = jack->jack_client_open(name.c_str(), JackNoStartServer, &status);
    jack->jack_set_error_function(nullptr);
    jack->jack_set_info_function(nullptr);
    if (!client) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%x", static_cast<unsigned>(status));
        // A status with JackServerFailed set gives the short message; any other failure shows the
        // raw status bits in hex.
        error = (status & JackServerFailed) ? std::string("no JACK server runs")
                                            : std::string("JACK refused a client (status ") + code + ")";
    }
    return client;
}

} // namespace lw
