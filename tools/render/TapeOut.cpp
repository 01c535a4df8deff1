/*
 * Records the render through the unit's own tape recorder and exports it to the requested path.
 * Start makes this object the controller's screen and starts recording, noting a newly made tape
 * for removal on a signal. Throttle runs between blocks, and Finish stops the tape, exports it as
 * WAV or as AAC in .m4a, and moves the file handed over through ShareFile into place. Drop and the
 * destructor remove the tape, an exported file not moved, and the temporary folder. Start must
 * come before the other calls.
 */
#include "tools/render/TapeOut.h"

#include "plugin/CGlobals.h"
#include "plugin/CUnitController.h"
#include "sys/au/AUAudioUnit.h"
#include "storage/CFiles.h"
#include "sys/foundation/CMainQueue.h"
#include "tools/render/FileSafety.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace lw::render {

namespace {

bool EndsWith(const std::string& s, const char* end)
{
    const std::string e(end);
    // The name must be longer than the ending, so ".m4a" alone is not taken as m4a.
    return s.size() > e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

} // namespace

TapeOut::~TapeOut()
{
    if (!m_controller)
        return;
    Drop();
    if (!m_shared.empty()) {
        // m_shared is still set only when the exported file was not moved into place.
        std::remove(m_shared.c_str());
        KeepOnSignal(m_shared);
    }
    if (!m_temporaryFolder.empty()) {
        ::rmdir(m_temporaryFolder.c_str()); // only when empty
        KeepOnSignal(m_temporaryFolder);
    }
    m_controller->SetScreen(nullptr);
}

void TapeOut::Drop()
{
    if (m_tapeID.empty())
        return;
    CUnitController& c = *m_controller;
    // The tape is switched off before it is deleted.
    c.tapeSetState(FourCC("off"), m_tapeID, false);
    c.tapeDelete();
    KeepOnSignal(CUnitController::TAPE_Path(m_tapeID));
    m_tapeID.clear();
}

bool TapeOut::Start(au::AUAudioUnit& unit, CUnitController& controller, std::string& error)
{
    m_controller = &controller;
    const CPlist marker = CGlobals::Info("AU_APP");
    unit.setContextName(marker.AsString() ? *marker.AsString() : "");
    CMainQueue::Get().Pump();
    controller.SetScreen(this);
    {
        // The tape's file and the note to remove it on a signal come together.
        const SignalsHeld held;
        const Text before = controller.Settings.Tape_ID; // the state's tape, which is the user's
        controller.tapeRec();
        // Only an ID that changed with tapeRec counts as this render's; otherwise m_tapeID stays
        // empty and Drop does nothing.
        if (controller.Settings.Tape_ID && controller.Settings.Tape_ID != before) {
            m_tapeID = *controller.Settings.Tape_ID;
            RemoveOnSignal(CUnitController::TAPE_Path(m_tapeID));
        }
    }
    // Recording counts as started only when the state reaches "rec"; with no error text the disk
    // is the likely cause.
    if (controller.State.Tape != FourCC("rec")) {
        error = "the tape recorder did not start"
            + (controller.tapeError().empty() ? std::string(" (is the disk full?)") : ": " + controller.tapeError());
        return false;
    }
    return true;
}

void TapeOut::Throttle()
{
    const CWavWriter* writer = m_controller ? m_controller->tapeWriter() : nullptr;
    // Waits in 2 ms steps while more than half of the writer's ring is unwritten, unless the
    // writer has failed, then runs posted work.
    while (writer && writer->pendingSamples() > CWavWriter::kRingSamples / 2 && !writer->failed())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    CMainQueue::Get().PumpPosted();
}

bool TapeOut::Finish(const std::string& path, bool showProgress, std::string& error)
{
    CUnitController& c = *m_controller;
    m_showProgress = showProgress;
    // Read before tapeStop, which may change the state.
    const bool failed = c.State.Tape == FourCC("err");
    c.tapeStop();
    if (failed || !c.tapeError().empty()) {
        error = "the tape recording failed: " + (c.tapeError().empty() ? std::string("write error") : c.tapeError());
        return false;
    }
    // Dropped frames are reported as a warning; the export goes on.
    if (c.tapeDroppedFrames() > 0)
        std::fprintf(stderr, "larkwell-render: warning: the tape dropped %lld frames (the disk fell behind)\n",
            static_cast<long long>(c.tapeDroppedFrames()));
    // The export works in the process's own temporary folder. A signal
    // meanwhile cancels the encoding, which removes its own partial file,
    // and ends the render once it has; the rest goes with the signal.
    const bool aac = EndsWith(path, ".m4a");
    m_temporaryFolder = CFiles::TempPath("");
    RemoveOnSignal(m_temporaryFolder);
    if (aac)
        RemoveOnSignal(CFiles::TempPath("tmp.m4a"));
    {
        const SignalsHeld held;
        // 128000 bits per second for AAC; 0 asks for WAV.
        c.tapeExportWithBitrate(aac ? 128000 : 0);
        // Modal stays non-zero while the export runs; a signal cancels it, and the loop waits
        // until the cancel has closed it.
        while (c.State.Modal != 0) { // the AAC export runs in the background
            if (SignalWaiting())
                c.tapeEncodingCancel();
            CMainQueue::Get().Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        CMainQueue::Get().Pump();
    }
    if (aac)
        KeepOnSignal(CFiles::TempPath("tmp.m4a"));
    // Ends the progress line that DisplayText rewrote with carriage returns.
    if (m_showProgress && !m_lastText.empty())
        std::fputc('\n', stderr);
    // ShareFile sets m_shared during the export; empty means no file came out.
    bool ok = !m_shared.empty();
    if (!ok)
        error = "the tape export failed";
    if (ok) {
        std::string why;
        ok = MoveIntoPlace(m_shared, path, why);
        if (!ok)
            error = "cannot write '" + path + "': " + why;
        // Once moved, the file is the user's: its removal note goes, and the cleared m_shared
        // keeps the destructor off it.
        KeepOnSignal(m_shared);
        m_shared.clear();
    }
    // The tape itself is deleted whether the export succeeded or not.
    Drop();
    return ok;
}

void TapeOut::DisplayText(const std::string& first, const std::string& second, int, double)
{
    // Only encoding progress is shown, and only when asked for; first holds its text.
    if (second == "ENCODING" && m_showProgress) {
        m_lastText = first;
        std::fprintf(stderr, "\rencoding the tape %s   ", first.c_str());
        std::fflush(stderr);
    }
}

void TapeOut::ShareFile(const std::string& path, const std::string&, const std::string&)
{
    // The exported file is noted for removal until Finish moves it into place.
    m_shared = path;
    RemoveOnSignal(path);
}

} // namespace lw::render
