#pragma once
// The tape recorder: records the unit's output into the tape library and
// plays tapes back into the output, and the tape library's operations (the
// more menu, delete, rename, import from the pasteboard, export as WAV or
// AAC encoded in the background, the list the screen shows). Only our own
// app records and plays tapes; under any other host every such request is
// refused with the "TAPE" notice.
//
// The state word (State.Tape) and the selected tape (Settings.Tape_ID)
// change only under AudioLock, because the audio thread reads them to decide
// whether to write: the writer is opened before the word says 'rec' and
// closed after it has left it, so the audio thread never writes to a closed
// writer.
//
// [main thread] unless an entry point says otherwise.

#include "engine/CEngine.h"
#include "engine/CEngineController.h"
#include "media/CTapePlayer.h"
#include "media/CWavWriter.h"
#include "plugin/CScreenHooks.h"
#include "sys/foundation/CPlist.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lw {

class CSharedLibraries;

class CTapeRecorder {
public:
    // What the owner gives the recorder.
    struct Host {
        virtual CScreenHooks& tapeScreen() = 0;
        // Captured by work queued to the main thread: it runs only while the owner lives.
        virtual std::weak_ptr<void> tapeAlive() const = 0;
        // The two-step notice that tapes need our own app.
        virtual void tapeUnavailable() = 0;

    protected:
        ~Host() = default;
    };

    CTapeRecorder(Host& host, CEngineController& unit, CEngine& engine, CSharedLibraries& libraries);
    CTapeRecorder(const CTapeRecorder&) = delete;
    CTapeRecorder& operator=(const CTapeRecorder&) = delete;

    // ID -> "NAME|SORTDATE|SHOWDATE".
    CPlist Tapes{CPlist::Dictionary{}};

    // A state change stops what ran, closes a recording, and loads the tape
    // with the ID when it is a different one.
    void tapeSetState(int32_t state, const Text& ID, bool verbose = true);
    void tapeSetState(int32_t state);
    void tapeStop();
    void tapePlay();
    void tapePauseThenStop();
    void tapeTogglePlayPause();
    void tapeToggleRec();
    // A new "NEW RECORDING" tape, recording at once.
    void tapeRec();
    // Queued: the tape with the ID selected and stopped.
    void tapeItemSelect(const Text& tapeID);
    void tapeSeek(float fraction);
    void audioPlayerDidFinishPlaying();
    // Per display refresh: the position of a playing tape, the time recorded.
    void tapeUpdatePosition();
    bool tapeIsNotRecording();
    // Every library operation starts here: false while recording or with no
    // tape selected (with a notice); a playing tape pauses.
    bool tapeSelectedAndOff();
    // A recording in progress closed, the export finished, writer and player gone.
    void tapeShutdown();

    // The library.
    void tapeMore();
    void tapeDeletePopup();
    void tapeDelete();
    void tapeRename();
    void tapeRenameTo(const std::string& ID, const std::string& typed);
    // The pasteboard's audio as a new tape (16-bit stereo 44.1 kHz): its ID;
    // nothing when there is none or it could not be converted.
    std::optional<std::string> tapeImport();
    void tapeExport();
    // 0: the WAV itself; a positive bit rate: AAC in ".m4a", encoded in the
    // background with progress; negative: nothing.
    void tapeExportWithBitrate(int bitRate);
    void tapeEncodingCancel();
    // [any thread] A background export is running.
    bool tapeExporting() const { return m_tapeExportThread.joinable(); }
    std::string tapeExportName(const std::string& extension) const;
    std::vector<CLibraryItem> tapesLibraryItems() const;
    void tapesSyncLibraryItemsAnimated(bool animated);

    // Frames the last recording dropped because the disk fell behind, and
    // why its writing failed, if it did.
    int64_t tapeDroppedFrames() const { return m_tapeDropped; }
    const std::string& tapeError() const { return m_tapeError; }
    // Tests put the recorder's file calls somewhere they can watch.
    void SetTapeSinkFactory(std::function<std::unique_ptr<CWavSink>()> factory) { m_tapeSinkFactory = std::move(factory); }
    CWavWriter* tapeWriter() { return m_tapeWriter.get(); }
    CTapePlayer* tapePlayer() { return m_tapePlayer.get(); }

    // [any thread] The file of the tape with the ID.
    static std::string TAPE_Path(const std::string& ID);
    // [any thread] Tapes a crash cut short get their header back.
    static void tapesRepairInterrupted(const CPlist& tapes);

private:
    void tapeLoadPlayer(const std::string& ID);
    void tapeDropPlayer();

    Host& m_host;
    CEngineController& m_unit;
    CEngine& Engine;
    CSettings& Settings;
    CState& State;
    CSharedLibraries& m_libraries;
    std::unique_ptr<CWavWriter> m_tapeWriter;
    std::unique_ptr<CTapePlayer> m_tapePlayer;
    std::function<std::unique_ptr<CWavSink>()> m_tapeSinkFactory;
    std::thread m_tapeExportThread;
    int64_t m_tapeDropped = 0;
    std::string m_tapeError;
};

} // namespace lw
