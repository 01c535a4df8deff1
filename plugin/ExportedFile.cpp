/*
 * Moves or copies the file into the temporary folder under a name made from the user's name for
 * it, then asks the screen to share it, or shows an error text if that step failed.
 */
#include "plugin/ExportedFile.h"

#include "storage/CFiles.h"
#include "storage/TextHelpers.h"

#include <filesystem>
#include <system_error>

namespace lw {

void ShareExportedFile(CScreenHooks& screen, const std::string& file, const std::string& name,
    const std::string& typeDescription, const std::string& anchor, bool move)
{
    const std::string path = CFiles::TempPath(SafeFileName(name, "EXPORT"));
    std::error_code ec;
    if (move) {
        std::filesystem::rename(file, path, ec);
        // When the rename fails the source is deleted anyway, and the check below still reports
        // the export as failed.
        if (ec)
            CFiles::Delete(file);
    }
    if ((move && ec) || (!move && !CFiles::Copy(file, path))) {
        screen.DisplayText("ERROR", typeDescription + " EXPORT", 2010, 1.0);
        return;
    }
    screen.ShareFile(path, typeDescription, anchor);
}

} // namespace lw
