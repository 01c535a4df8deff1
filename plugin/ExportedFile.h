#pragma once
// A file handed to the user: moved or copied into the temporary folder under
// the name the user sees, then offered by the screen to share; a failure is
// said on the screen as "<TYPE> EXPORT".
//
// [main thread]

#include "plugin/CScreenHooks.h"

#include <string>

namespace lw {

void ShareExportedFile(CScreenHooks& screen, const std::string& file, const std::string& name,
    const std::string& typeDescription, const std::string& anchor, bool move);

} // namespace lw
