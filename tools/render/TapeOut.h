#pragma once
// --tape-out: the render recorded through the unit's tape recorder, as in
// our own app, then exported through the recorder's own export (a WAV copy,
// or AAC in ".m4a" encoded in the background) to a file of the user's. The
// tape leaves the library again afterwards - when this object goes, on
// error too, or when a signal ends the render: a batch run keeps its files,
// not a library full of renders. The user's file is replaced whole or not at
// all, on another file system too.
//
// [main thread] The renderer's thread, which also renders.

#include "plugin/CScreenHooks.h"

#include <string>

namespace lw {
namespace au {
class AUAudioUnit;
}
class CUnitController;

namespace render {

class TapeOut : private CScreenHooks {
public:
    TapeOut() = default;
    ~TapeOut();
    TapeOut(const TapeOut&) = delete;
    TapeOut& operator=(const TapeOut&) = delete;

    // Tells the unit our own app hosts it and starts a new tape.
    bool Start(au::AUAudioUnit& unit, CUnitController& controller, std::string& error);
    // Between host blocks: an offline render outruns any disk, so it waits
    // here while the recorder's writer is far behind. (A live render thread
    // never waits: there the writer only ever falls behind by a block.)
    void Throttle();
    // Stops the tape, exports it to path and removes it from the library.
    bool Finish(const std::string& path, bool showProgress, std::string& error);

private:
    void DisplayText(const std::string& first, const std::string& second, int level, double seconds) override;
    void ShareFile(const std::string& path, const std::string& typeText, const std::string& anchor) override;

    // Stops the tape and takes it out of the library.
    void Drop();

    CUnitController* m_controller = nullptr;
    std::string m_tapeID; // in the library until dropped
    std::string m_shared;
    std::string m_temporaryFolder; // the process's own, which the export uses
    std::string m_lastText;
    bool m_showProgress = false;
};

} // namespace render
} // namespace lw
