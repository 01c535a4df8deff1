/*
 * Opens libasound once per process and resolves each listed sequencer function into the table,
 * stopping at the first one missing; every later call returns the same table or the same failure.
 */
#include "sys/midi/AlsaLibrary.h"

#include "sys/foundation/SharedLibrary.h"

namespace lw {

namespace {

constexpr const char* kSoname = "libasound.so.2";

bool Load(AlsaLibrary& alsa, std::string& error)
{
    void* library = OpenSharedLibrary(kSoname, error);
    if (!library)
        return false;
#define LW_RESOLVE(name) ResolveFunction(library, kSoname, #name, alsa.name, error) &&
    return LW_ALSA_FUNCTIONS(LW_RESOLVE) true;
#undef LW_RESOLVE
}

} // namespace

const AlsaLibrary* LoadAlsaLibrary(std::string& error)
{
    static CLoadedOnce<AlsaLibrary> state;
    return LoadOnce(state, Load, error);
}

} // namespace lw
