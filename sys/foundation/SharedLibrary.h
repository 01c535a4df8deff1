#pragma once
// Libraries that only some paths need (codecs, the machine's MIDI and audio
// systems) are opened on first use instead of being linked: a plug-in then
// brings none of them, nor what they bring in turn, into its host's process
// until a feature asks for one, and a machine without one still runs
// everything else. Each family keeps a table of its functions, typed from
// its own headers, and fills it here.
//
// A library opened here stays open for the life of the process: the
// functions taken from it may be held anywhere, and several of these
// libraries run threads of their own that must not lose their code.
//
// [any thread] Callers serialise the opening of one family (std::call_once).

#include <mutex>
#include <string>

namespace lw {

// The library by its exact soname, or null with the loader's reason (which
// names the file) in error.
void* OpenSharedLibrary(const char* soname, std::string& error);

// The function name in library, or null with error naming the library and
// the function (a release older than the headers this was built with).
void* SharedLibrarySymbol(void* library, const char* soname, const char* name, std::string& error);

// The same, into slot, typed as the table declares it.
template <typename Function>
bool ResolveFunction(void* library, const char* soname, const char* name, Function& slot, std::string& error)
{
    slot = reinterpret_cast<Function>(SharedLibrarySymbol(library, soname, name, error));
    return slot != nullptr;
}

// One family's table, filled once: by the first LoadOnce, with its reason
// kept when that failed, so every later call gives the same answer.
template <typename Table>
struct CLoadedOnce {
    Table table{};
    bool loaded = false;
    std::string failure;
    std::once_flag once;
};

template <typename Table, typename Load>
const Table* LoadOnce(CLoadedOnce<Table>& state, Load load, std::string& error)
{
    std::call_once(state.once, [&state, &load] { state.loaded = load(state.table, state.failure); });
    if (!state.loaded)
        error = state.failure;
    return state.loaded ? &state.table : nullptr;
}

} // namespace lw
