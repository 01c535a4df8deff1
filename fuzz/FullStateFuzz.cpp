// Host state as a host hands it back to our plug-in bindings: a blob read as
// an XML property list and restored into a loaded unit, then one block
// rendered. Whatever the state holds, the unit must neither crash nor produce
// a sample that is not a number.

#include "fuzz/FuzzUnit.h"
#include "plugin/BindingSupport.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lwfuzz::FuzzUnit loaded("aumf", 44100, 256);
    std::string error;
    lw::RestoreFullStateText(*loaded.unit, std::string_view(reinterpret_cast<const char*>(data), size), error);
    loaded.RenderAndCheck(64);
    return 0;
}
