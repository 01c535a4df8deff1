// The tape recorder's transport: recording, playing, pausing, seeking and
// the state word the audio thread reads (see CTapeRecorder.h for the rule).

#include "plugin/CTapeRecorder.h"

#include "plugin/CSharedLibraries.h"
#include "plugin/TapeRecords.h"

#include "media/CTapePlayer.h"
#include "media/CWavWriter.h"
#include "media/RepairWav.h"
#include "storage/CFiles.h"
#include "storage/Identifiers.h"
#include "sys/foundation/CPerform.h"

#include <algorithm>

namespace lw {

// Settings and State are references to the unit's own, so every change made here is the unit's,
// seen by the audio thread through the same objects.
CTapeRecorder::CTapeRecorder(Host& host, CEngineController& unit, CEngine& engine, CSharedLibraries& libraries)
    : m_host(host), m_unit(unit), Engine(engine), Settings(unit.Settings), State(unit.State), m_libraries(libraries)
{
}

// The tape's file lives in the library folder under "Tape " + ID + ".wav": ID "ab12" gives "Tape
// ab12.wav".
std::string CTapeRecorder::TAPE_Path(const std::string& ID)
{
    return CFiles::LibraryPath("Tape " + ID + ".wav");
}


// Only the dictionary's keys matter: each names a tape file whose WAV header is repaired for the
// tape's channels and rate; a record that is no dictionary repairs nothing.
void CTapeRecorder::tapesRepairInterrupted(const CPlist& tapes)
{
    const CPlist::Dictionary* d = tapes.AsDictionary();
    if (!d)
        return;
    for (const auto& [id, record] : *d)
        RepairWavHeader(TAPE_Path(id), kTapeChannels, kTapeRate);
}

void CTapeRecorder::tapeSetState(int32_t state)
{
    tapeSetState(state, Settings.Tape_ID, true);
}

void CTapeRecorder::tapeSetState(int32_t s, const Text& ID, bool verbose)
{
    // Asking for the state and tape already in force does nothing, not even a notice.
    if (s == State.Tape && ID == Settings.Tape_ID)
        return;
    // Outside our own app any request but off is refused with the notice and carried on as off, so
    // a running tape still stops.
    if (s != FourCC("off") && !m_unit.m_isHostedByOwnApp) {
        m_host.tapeUnavailable();
        s = FourCC("off");
    }
    // The word goes to 'tmp' under the lock before anything is torn down, so the audio thread
    // stops writing at once; p keeps what ran, to choose what must close.
    int32_t p;
    {
        std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
        p = State.Tape;
        State.Tape = FourCC("tmp");
    }
    // Leaving a recording, or one that failed ('err'): the engine lets go of the writer under the
    // lock, then the writer is closed outside it, and its dropped frames and error are kept for
    // tapeDroppedFrames and tapeError.
    if (p == FourCC("rec") || p == FourCC("err")) {
        {
            std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
            Engine.audiowriter = nullptr;
        }
        if (m_tapeWriter) {
            m_tapeWriter->close();
            m_tapeDropped = m_tapeWriter->droppedFrames();
            if (m_tapeWriter->failed())
                m_tapeError = m_tapeWriter->error();
            m_tapeWriter.reset();
        }
        if (verbose) {
            if (p == FourCC("err")) {
                m_host.tapeScreen().DisplayText("ERROR", "RECORDING TAPE", 2010, 1.0);
                // Also shows the warning alert when 32 MB or less is free.
                m_libraries.EnoughMemory();
            } else {
                m_host.tapeScreen().DisplayText("STOPPED", "RECORDING TAPE", 2003, 1.0);
            }
        }
        m_libraries.Save({"Tapes"});
    }
    // A player loads for a selected tape when not recording and either a recording just closed or
    // the tape changed: 'rec' to 'off' with the same ID gives true, so the new tape can play;
    // 'play' to 'paus' with the same ID gives false and keeps the player.
    const bool newPlayer = ID && s != FourCC("rec") && (p == FourCC("rec") || p == FourCC("err") || ID != Settings.Tape_ID);
    // The old player goes and both times read -1 until a new tape loads or a recording sets its
    // duration.
    if (newPlayer || s == FourCC("rec") || !ID) {
        tapeDropPlayer();
        State.TapeDuration = State.TapePosition = -1;
    }
    if (s == FourCC("rec") && !newPlayer) {
        // Without room to record, the word stays in transition and the
        // selection as it was; a clean return to off is kinder.
        if (!m_libraries.EnoughMemory()) {
            std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
            State.Tape = FourCC("off");
            return;
        }
        // A test's factory replaces the writer's file calls; without one the writer gets null.
        auto writer = std::make_unique<CWavWriter>(CWavWriter::Feed::Streamed, m_tapeSinkFactory ? m_tapeSinkFactory() : nullptr);
        CFiles::CreateFolder(CFiles::LibraryFolder());
        m_tapeDropped = 0;
        m_tapeError.clear();
        // When the file cannot open, the new record stays in Tapes and becomes the selection, but
        // the word returns to off.
        if (!writer->open(TAPE_Path(*ID), kTapeRate, kTapeChannels)) {
            m_tapeError = writer->error();
            if (verbose)
                m_host.tapeScreen().DisplayText("ERROR", "RECORDING TAPE", 2010, 1.0);
            std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
            State.Tape = FourCC("off");
            Settings.Tape_ID = ID;
            return;
        }
        m_tapeWriter = std::move(writer);
        {
            // The writer is attached and the word turns 'rec' in one locked block, only after the
            // file opened.
            std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
            Engine.audiowriter = m_tapeWriter.get();
            State.tape_rec_cnt = 0;
            State.TapeDuration = 0;
            State.Tape = FourCC("rec");
            Settings.Tape_ID = ID;
        }
        // The new record is stored now as well as at the end: a recording a
        // crash cuts short keeps its place in the library.
        m_libraries.Save({"Tapes"});
        tapesSyncLibraryItemsAnimated(false);
        return;
    }
    // Only our own app plays tapes: elsewhere a selection loads nothing.
    if (newPlayer && m_unit.m_isHostedByOwnApp)
        tapeLoadPlayer(*ID);
    if (s == FourCC("off")) {
        if ((p == FourCC("play") || p == FourCC("paus")) && verbose)
            m_host.tapeScreen().DisplayText("STOPPED", "PLAYING TAPE", 2001, 1.0);
        if (m_tapePlayer) {
            State.TapePosition = 0;
            m_tapePlayer->stop();
            m_tapePlayer->setCurrentTime(0);
        }
    } else if (s == FourCC("play") || s == FourCC("paus")) {
        // Play or pause with nothing selected becomes off, with a notice.
        if (!ID) {
            if (verbose)
                m_host.tapeScreen().DisplayText("FIRST SELECT", "PLAYING TAPE", 2004, 1.0);
            s = FourCC("off");
        } else if (s == FourCC("play")) {
            if (!m_tapePlayer)
                tapeLoadPlayer(*ID); // selected before our own app said it hosts the unit
            if (m_tapePlayer)
                m_tapePlayer->play();
        } else {
            if (verbose)
                m_host.tapeScreen().DisplayText("PAUSED", "PLAYING TAPE", 2001, 1.0);
            if (m_tapePlayer)
                m_tapePlayer->pause();
        }
    }
    {
        // The final word replaces 'tmp' together with the selection, under the lock.
        std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
        State.Tape = s;
        Settings.Tape_ID = ID;
    }
    tapesSyncLibraryItemsAnimated(false);
}

// A player that fails to open leaves the current player and times as they were; the finish
// callback gets this recorder as its context.
void CTapeRecorder::tapeLoadPlayer(const std::string& ID)
{
    auto player = std::make_unique<CTapePlayer>();
    // A tape whose file is missing or unreadable plays as nothing; an ID
    // that is not one of ours names no file at all.
    if (!IsLibraryID(ID) || !player->Open(TAPE_Path(ID)))
        return;
    player->setDelegate([](void* recorder) { static_cast<CTapeRecorder*>(recorder)->audioPlayerDidFinishPlaying(); },
        this);
    player->setVolume(1.0f);
    tapeDropPlayer();
    m_tapePlayer = std::move(player);
    std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
    Engine.audioplayer = m_tapePlayer.get();
    State.TapePosition = 0;
    State.TapeDuration = static_cast<float>(m_tapePlayer->duration());
}

// Order matters: the recording closes quietly first, then a running export is told to cancel so
// its progress callback returns false, and its thread is joined before the writer and player go.
void CTapeRecorder::tapeShutdown()
{
    // A recording in progress is closed, so its file is complete.
    if (State.Tape == FourCC("rec") || State.Tape == FourCC("err"))
        tapeSetState(FourCC("off"), Settings.Tape_ID, false);
    tapeEncodingCancel();
    if (m_tapeExportThread.joinable())
        m_tapeExportThread.join();
    {
        std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
        Engine.audiowriter = nullptr;
    }
    m_tapeWriter.reset();
    tapeDropPlayer();
}

// The engine's pointer is cleared under the lock before the player is destroyed, so the audio
// thread never reaches a freed player.
void CTapeRecorder::tapeDropPlayer()
{
    if (!m_tapePlayer)
        return;
    {
        std::lock_guard<CRecursiveLock> lock(m_unit.AudioLock);
        Engine.audioplayer = nullptr;
    }
    m_tapePlayer.reset();
}

void CTapeRecorder::tapeStop()
{
    tapeSetState(FourCC("off"));
}

void CTapeRecorder::tapePlay()
{
    tapeSetState(FourCC("play"));
}

// Playing pauses; paused or any other word stops.
void CTapeRecorder::tapePauseThenStop()
{
    tapeSetState(State.Tape == FourCC("play") ? FourCC("paus") : FourCC("off"));
}

void CTapeRecorder::tapeTogglePlayPause()
{
    // Playing pauses; any other word, off included, asks for play.
    tapeSetState(State.Tape == FourCC("play") ? FourCC("paus") : FourCC("play"));
}

// Any word but 'rec', 'err' included, starts a new tape.
void CTapeRecorder::tapeToggleRec()
{
    if (State.Tape == FourCC("rec"))
        tapeStop();
    else
        tapeRec();
}

void CTapeRecorder::tapeRec()
{
    if (!m_unit.m_isHostedByOwnApp) {
        m_host.tapeUnavailable();
        tapeStop();
        return;
    }
    // The record is in Tapes before recording starts, so the save tapeSetState makes on entering
    // 'rec' stores it.
    const auto [sortDate, showDate] = TapeDatesNow();
    const std::string ID = RandomID_Hex128();
    Tapes.Set(ID, CPlist("NEW RECORDING|" + sortDate + "|" + showDate));
    tapeSetState(FourCC("rec"), ID, true);
}

void CTapeRecorder::tapeItemSelect(const Text& tapeID)
{
    // Queued to the main thread and dropped if the owner is gone; the tape is selected stopped,
    // which loads its player.
    CPerform::OnMainThread([this, alive = m_host.tapeAlive(), tapeID] {
        if (!alive.expired())
            tapeSetState(FourCC("off"), tapeID, true);
    });
}

void CTapeRecorder::tapeSeek(float fraction)
{
    if (!m_tapePlayer)
        return;
    // With a 120 s tape, 0.25 seeks to 30 s; 1.5 is clamped to the end.
    State.TapePosition = State.TapeDuration * std::clamp(fraction, 0.0f, 1.0f);
    m_tapePlayer->setCurrentTime(State.TapePosition);
}

void CTapeRecorder::audioPlayerDidFinishPlaying()
{
    tapeSetState(FourCC("off"));
    m_host.tapeScreen().DisplayText("FINISHED", "PLAYING TAPE", 2003, 1.0);
}

void CTapeRecorder::tapeUpdatePosition()
{
    // While recording, the duration counts the frames written: 2 × kTapeRate frames read as 2
    // seconds.
    if (m_tapePlayer && State.Tape == FourCC("play"))
        State.TapePosition = static_cast<float>(m_tapePlayer->currentTime());
    else if (State.Tape == FourCC("rec"))
        State.TapeDuration = static_cast<float>(State.tape_rec_cnt) / kTapeRate;
}

bool CTapeRecorder::tapeIsNotRecording()
{
    // Only 'rec' refuses; a failed recording ('err') counts as not recording.
    if (State.Tape != FourCC("rec"))
        return true;
    m_host.tapeScreen().DisplayText("FIRST STOP", "RECORDING TAPE", 2004, 1.0);
    return false;
}

bool CTapeRecorder::tapeSelectedAndOff()
{
    tapesSyncLibraryItemsAnimated(false);
    if (!tapeIsNotRecording())
        return false;
    if (!Settings.Tape_ID) {
        m_host.tapeScreen().DisplayText("FIRST SELECT", "PLAYING TAPE", 2004, 1.0);
        return false;
    }
    if (State.Tape == FourCC("play"))
        tapeSetState(FourCC("paus"));
    return true;
}

} // namespace lw
