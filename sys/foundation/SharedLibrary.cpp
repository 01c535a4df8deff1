#include "sys/foundation/SharedLibrary.h"

#include <dlfcn.h>

namespace lw {

void* OpenSharedLibrary(const char* soname, std::string& error)
{
    // RTLD_LOCAL: the library's symbols serve us alone and never stand in
    // for a same-named one the host loads for itself.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : std::string(soname) + ": cannot be opened";
    }
    return library;
}

void* SharedLibrarySymbol(void* library, const char* soname, const char* name, std::string& error)
{
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol)
        error = std::string(soname) + " has no " + name + " (a release older than this program was built for)";
    return symbol;
}

} // namespace lw
