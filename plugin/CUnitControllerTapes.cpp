// The tape recorder: records the unit's output into the tape library,
// plays tapes back into the output, and imports, renames, deletes and
// exports them. Only our own app records and plays tapes; under any other
// host every such request is refused with the "TAPE" notice.
//
// The state word (State.Tape) and the selected tape (Settings.Tape_ID) change
// only under AudioLock, because the render thread reads them to decide
// whether to write: the writer is opened before the word says 'rec' and
// closed after it has left it, so the render thread never writes to a closed
// writer.

#include "plugin/CUnitController.h"

#include "media/CTapePlayer.h"
#include "media/CWavWriter.h"
#include "media/ConvertAudioFile.h"
#include "media/RepairWav.h"
#include "storage/CFiles.h"
#include "storage/Identifiers.h"
#include "storage/TextHelpers.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/foundation/CPerform.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace lw {

namespace {

// Every tape is recorded, converted on import and repaired at this rate and channel count.
// tapeUpdatePosition also turns the recording counter into seconds with kTapeRate.
constexpr int kTapeRate = 44100;
constexpr int kTapeChannels = 2;

// The record's two dates of now: one that sorts as text, one to show.
std::pair<std::string, std::string> TapeDatesNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the current second, divided by 10: 1234567 ms gives 567, then 56,
    // written as ".56".
    const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    std::tm local {};
    localtime_r(&t, &local);
    char sort[40], show[40];
    // The sort text uses zero-padded fields of fixed width, year first, so text order follows time
    // order down to hundredths.
    std::strftime(sort, sizeof sort, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(sort + std::strlen(sort), sizeof sort - std::strlen(sort), ".%02d", static_cast<int>(hundredths));
    // tm_mon runs from 0 to 11 and indexes these abbreviations directly.
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // The shown date is the day, the month abbreviation and the four-digit year, then the time
    // with two-digit fields.
    std::snprintf(show, sizeof show, "%d %s %d - %02d:%02d:%02d", local.tm_mday, kMonths[local.tm_mon],
        local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return {sort, show};
}

// The parsed fields of one tape record. All three stay empty when the record is missing or not a
// string.
struct TapeRecord {
    std::string name, sortDate, showDate;
};

// Splits "name|sortDate|showDate" at the first two bars. "A|B|C" gives A, B and C; "A|B" gives A,
// B and no show date; text without a bar is all name.
TapeRecord ParseRecord(const CPlist* record)
{
    TapeRecord r;
    const std::string* text = record ? record->AsString() : nullptr;
    if (!text)
        return r;
    const size_t a = text->find('|');
    // The second bar is searched for only after a first one, so a missing first bar leaves both
    // dates empty.
    const size_t b = a == std::string::npos ? std::string::npos : text->find('|', a + 1);
    r.name = text->substr(0, a);
    if (a != std::string::npos)
        r.sortDate = text->substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    if (b != std::string::npos)
        r.showDate = text->substr(b + 1);
    return r;
}

} // namespace

// Tape files live in the library folder as "Tape <ID>.wav". Recording, playback, import, delete
// and export all use this one path.
std::string CUnitController::TAPE_Path(const std::string& ID)
{
    return CFiles::LibraryPath("Tape " + ID + ".wav");
}

std::string CUnitController::FLS_Path(const std::string& ID)
{
    return CFiles::LibraryPath("Sample " + ID + ".fls");
}

std::string CUnitController::VOL_Path(const std::string& ID)
{
    return CFiles::LibraryPath("Sample " + ID + ".vol");
}

// Every tape listed in the given dictionary goes through RepairWavHeader with the fixed channel
// count and rate. This includes a recording whose record was saved when it started but whose end
// never came.
void CUnitController::tapesRepairInterrupted(const CPlist& tapes)
{
    const CPlist::Dictionary* d = tapes.AsDictionary();
    if (!d)
        return;
    for (const auto& [id, record] : *d)
        RepairWavHeader(TAPE_Path(id), kTapeChannels, kTapeRate);
}

// Shorthand that keeps the current selection and shows notices.
void CUnitController::tapeSetState(int32_t state)
{
    tapeSetState(state, Settings.Tape_ID, true);
}

void CUnitController::tapeSetState(int32_t s, const Text& ID, bool verbose)
{
    // Nothing changes when both the state word and the selection already match the request.
    if (s == State.Tape && ID == Settings.Tape_ID)
        return;
    // Outside our own app any state but off becomes off, after the TAPE popup.
    if (s != FourCC("off") && !m_isHostedByOwnApp) {
        audioUnitUnavailablePopup("TAPE", FourCC("app"));
        s = FourCC("off");
    }
    int32_t p;
    {
        // The word is parked at 'tmp' under AudioLock, so the render thread stops writing before
        // the writer is touched below.
        std::lock_guard<CRecursiveLock> lock(AudioLock);
        p = State.Tape;
        State.Tape = FourCC("tmp");
    }
    // Leaving a recording, whether normal or failed, ends it before anything else happens.
    if (p == FourCC("rec") || p == FourCC("err")) {
        {
            std::lock_guard<CRecursiveLock> lock(AudioLock);
            // The engine's pointer is cleared under the lock before the writer is closed, keeping
            // the order the file header describes.
            Engine.audiowriter = nullptr;
        }
        if (m_tapeWriter) {
            m_tapeWriter->close();
            // The dropped-frame count and any error outlive the writer in members.
            m_tapeDropped = m_tapeWriter->droppedFrames();
            if (m_tapeWriter->failed())
                m_tapeError = m_tapeWriter->error();
            m_tapeWriter.reset();
        }
        if (verbose) {
            if (p == FourCC("err")) {
                m_screen->DisplayText("ERROR", "RECORDING TAPE", 2010, 1.0);
                enoughMemory();
            } else {
                m_screen->DisplayText("STOPPED", "RECORDING TAPE", 2003, 1.0);
            }
        }
        // The record is saved at every end of a recording, also when notices are off.
        globalsSave({"Tapes"});
    }
    // A new player is due for a selected tape when not recording and either a recording just ended
    // or the selection changes. It is always false when s is 'rec'.
    const bool newPlayer = ID && s != FourCC("rec") && (p == FourCC("rec") || p == FourCC("err") || ID != Settings.Tape_ID);
    // The old player goes when a new one is due, when recording starts or when nothing is
    // selected. Setting duration and position to -1 marks both as unknown.
    if (newPlayer || s == FourCC("rec") || !ID) {
        tapeDropPlayer();
        State.TapeDuration = State.TapePosition = -1;
    }
    // Since newPlayer is false whenever s is 'rec', every request to record enters this branch.
    if (s == FourCC("rec") && !newPlayer) {
        // Without room to record, the word stays in transition and the
        // selection as it was; a clean return to off is kinder.
        if (!enoughMemory()) {
            std::lock_guard<CRecursiveLock> lock(AudioLock);
            State.Tape = FourCC("off");
            return;
        }
        // The writer streams to a sink from m_tapeSinkFactory when one is set. Otherwise the sink
        // argument is null.
        auto writer = std::make_unique<CWavWriter>(CWavWriter::Feed::Streamed, m_tapeSinkFactory ? m_tapeSinkFactory() : nullptr);
        CFiles::CreateFolder(CFiles::LibraryFolder());
        // The dropped count and the error are reset only when a new recording starts, so they
        // describe the latest recording.
        m_tapeDropped = 0;
        m_tapeError.clear();
        // If open fails, the word goes to off, but the new ID is still selected.
        if (!writer->open(TAPE_Path(*ID), kTapeRate, kTapeChannels)) {
            m_tapeError = writer->error();
            if (verbose)
                m_screen->DisplayText("ERROR", "RECORDING TAPE", 2010, 1.0);
            std::lock_guard<CRecursiveLock> lock(AudioLock);
            State.Tape = FourCC("off");
            Settings.Tape_ID = ID;
            return;
        }
        m_tapeWriter = std::move(writer);
        {
            std::lock_guard<CRecursiveLock> lock(AudioLock);
            // The writer is published before the word says 'rec', in one locked block, so the
            // render thread never sees 'rec' without a writer. The counter and the duration start
            // at 0.
            Engine.audiowriter = m_tapeWriter.get();
            State.tape_rec_cnt = 0;
            State.TapeDuration = 0;
            State.Tape = FourCC("rec");
            Settings.Tape_ID = ID;
        }
        // The new record is stored now as well as at the end: a recording a
        // crash cuts short keeps its place in the library.
        globalsSave({"Tapes"});
        tapesSyncLibraryItemsAnimated(false);
        return;
    }
    // Only our own app plays tapes: elsewhere a selection loads nothing.
    if (newPlayer && m_isHostedByOwnApp)
        tapeLoadPlayer(*ID);
    // Off stops the player and rewinds it to 0, but keeps it loaded for the next play.
    if (s == FourCC("off")) {
        // The STOPPED notice appears only when playback or a pause is actually left.
        if ((p == FourCC("play") || p == FourCC("paus")) && verbose)
            m_screen->DisplayText("STOPPED", "PLAYING TAPE", 2001, 1.0);
        if (m_tapePlayer) {
            State.TapePosition = 0;
            m_tapePlayer->stop();
            m_tapePlayer->setCurrentTime(0);
        }
    } else if (s == FourCC("play") || s == FourCC("paus")) {
        // Play or pause without a selection shows FIRST SELECT and ends as off.
        if (!ID) {
            if (verbose)
                m_screen->DisplayText("FIRST SELECT", "PLAYING TAPE", 2004, 1.0);
            s = FourCC("off");
        } else if (s == FourCC("play")) {
            if (!m_tapePlayer)
                tapeLoadPlayer(*ID); // selected before our own app said it hosts the unit
            if (m_tapePlayer)
                m_tapePlayer->play();
        } else {
            if (verbose)
                m_screen->DisplayText("PAUSED", "PLAYING TAPE", 2001, 1.0);
            // Pause keeps the player's position, unlike off, which rewinds it.
            if (m_tapePlayer)
                m_tapePlayer->pause();
        }
    }
    {
        std::lock_guard<CRecursiveLock> lock(AudioLock);
        // The final word and the selection are stored together under the lock, so the render
        // thread sees them as a pair.
        State.Tape = s;
        Settings.Tape_ID = ID;
    }
    // The list is resynced so that the selected row follows Settings.Tape_ID.
    tapesSyncLibraryItemsAnimated(false);
}

void CUnitController::tapeLoadPlayer(const std::string& ID)
{
    // The new player is built and opened before the old one is dropped, so a failed open leaves
    // whatever player is loaded.
    auto player = std::make_unique<CTapePlayer>();
    // A tape whose file is missing or unreadable plays as nothing.
    if (!player->Open(TAPE_Path(ID)))
        return;
    // The finish callback is a plain function that takes this as its context and casts it back to
    // call audioPlayerDidFinishPlaying.
    player->setDelegate([](void* controller) { static_cast<CUnitController*>(controller)->audioPlayerDidFinishPlaying(); },
        this);
    player->setVolume(1.0f);
    tapeDropPlayer();
    m_tapePlayer = std::move(player);
    std::lock_guard<CRecursiveLock> lock(AudioLock);
    // The engine gets the new player only under the lock. The duration comes from the player and
    // the position restarts at 0.
    Engine.audioplayer = m_tapePlayer.get();
    State.TapePosition = 0;
    State.TapeDuration = static_cast<float>(m_tapePlayer->duration());
}

void CUnitController::tapeShutdown()
{
    // A recording in progress is closed, so its file is complete.
    if (State.Tape == FourCC("rec") || State.Tape == FourCC("err"))
        tapeSetState(FourCC("off"), Settings.Tape_ID, false);
    // Cancelling first makes the progress callback return false before join waits for the encoding
    // thread.
    tapeEncodingCancel();
    if (m_tapeExportThread.joinable())
        m_tapeExportThread.join();
    {
        std::lock_guard<CRecursiveLock> lock(AudioLock);
        // The engine's writer pointer is cleared under the lock before the writer itself is
        // released.
        Engine.audiowriter = nullptr;
    }
    m_tapeWriter.reset();
    tapeDropPlayer();
}

void CUnitController::tapeDropPlayer()
{
    if (!m_tapePlayer)
        return;
    {
        std::lock_guard<CRecursiveLock> lock(AudioLock);
        // The engine's pointer is cleared under the lock before the player is destroyed.
        Engine.audioplayer = nullptr;
    }
    m_tapePlayer.reset();
}

void CUnitController::tapeStop()
{
    tapeSetState(FourCC("off"));
}

void CUnitController::tapePlay()
{
    tapeSetState(FourCC("play"));
}

void CUnitController::tapePauseThenStop()
{
    // From play this pauses; from pause, off or any other state it stops. Two presses go play,
    // pause, off.
    tapeSetState(State.Tape == FourCC("play") ? FourCC("paus") : FourCC("off"));
}

void CUnitController::tapeTogglePlayPause()
{
    // Any state but play becomes play, including off.
    tapeSetState(State.Tape == FourCC("play") ? FourCC("paus") : FourCC("play"));
}

void CUnitController::tapeToggleRec()
{
    // While recording this stops; otherwise it starts a new recording.
    if (State.Tape == FourCC("rec"))
        tapeStop();
    else
        tapeRec();
}

void CUnitController::tapeRec()
{
    // Outside our own app the request is refused with the popup and the tape is forced off.
    if (!m_isHostedByOwnApp) {
        audioUnitUnavailablePopup("TAPE", FourCC("app"));
        tapeStop();
        return;
    }
    const auto [sortDate, showDate] = TapeDatesNow();
    const std::string ID = RandomID_Hex128();
    // The record exists before tapeSetState, so the save at the start of recording stores it.
    Tapes.Set(ID, CPlist("NEW RECORDING|" + sortDate + "|" + showDate));
    tapeSetState(FourCC("rec"), ID, true);
}

void CUnitController::tapeItemSelect(const Text& tapeID)
{
    // The switch runs on the main thread, and only if the controller still lives. Selecting a tape
    // sets it off and loads its player.
    CPerform::OnMainThread([this, alive = Alive(), tapeID] {
        if (!alive.expired())
            tapeSetState(FourCC("off"), tapeID, true);
    });
}

void CUnitController::tapeSeek(float fraction)
{
    if (!m_tapePlayer)
        return;
    // The fraction is clamped to 0..1: 1.5 on a 120 s tape seeks to 120 s.
    State.TapePosition = State.TapeDuration * std::clamp(fraction, 0.0f, 1.0f);
    m_tapePlayer->setCurrentTime(State.TapePosition);
}

void CUnitController::audioPlayerDidFinishPlaying()
{
    // Finishing takes the same off path as a stop, which rewinds to 0, and then shows FINISHED.
    tapeSetState(FourCC("off"));
    m_screen->DisplayText("FINISHED", "PLAYING TAPE", 2003, 1.0);
}

void CUnitController::tapeUpdatePosition()
{
    // While playing, the position follows the player. While recording, the duration is the counter
    // over kTapeRate, so 88200 gives 2.0 s.
    if (m_tapePlayer && State.Tape == FourCC("play"))
        State.TapePosition = static_cast<float>(m_tapePlayer->currentTime());
    else if (State.Tape == FourCC("rec"))
        State.TapeDuration = static_cast<float>(State.tape_rec_cnt) / kTapeRate;
}

bool CUnitController::tapeIsNotRecording()
{
    if (State.Tape != FourCC("rec"))
        return true;
    // Shows FIRST STOP and answers false while recording.
    m_screen->DisplayText("FIRST STOP", "RECORDING TAPE", 2004, 1.0);
    return false;
}

bool CUnitController::tapeSelectedAndOff()
{
    // The list is resynced first, even when the answer turns out false.
    tapesSyncLibraryItemsAnimated(false);
    if (!tapeIsNotRecording())
        return false;
    if (!Settings.Tape_ID) {
        m_screen->DisplayText("FIRST SELECT", "PLAYING TAPE", 2004, 1.0);
        return false;
    }
    // A playing tape is paused, not stopped. The answer is true for off and for paused as well.
    if (State.Tape == FourCC("play"))
        tapeSetState(FourCC("paus"));
    return true;
}

void CUnitController::tapeMore()
{
    // Opens the More menu only after tapeSelectedAndOff has passed, so a playing tape is already
    // paused.
    if (!tapeSelectedAndOff())
        return;
    const TapeRecord r = ParseRecord(Tapes.Find(*Settings.Tape_ID));
    auto alive = Alive();
    // Each action is wrapped so that it runs only while the controller's Alive() token has not
    // expired. Cancel has no action.
    auto act = [this, alive](std::function<void()> f) {
        return [alive, f = std::move(f)] {
            if (!alive.expired())
                f();
        };
    };
    m_screen->ShowMenu({"Tape '" + r.name + "' \n " + r.showDate, "Tape_More",
        {{"Delete", true, act([this] { tapeDeletePopup(); })}, {"Rename", false, act([this] { tapeRename(); })},
            {"Cancel", false, {}}}});
}

void CUnitController::tapeDeletePopup()
{
    // A null record, when nothing is selected, parses to an empty name and date.
    const TapeRecord r = ParseRecord(Settings.Tape_ID ? Tapes.Find(*Settings.Tape_ID) : nullptr);
    m_screen->Alert("Delete tape '" + r.name + "' \n " + r.showDate, "Are you sure? This action cannot be undone.",
        {{"Delete", true, [this, alive = Alive()] {
              if (!alive.expired())
                  tapeDelete();
          }},
            {"Cancel", false, {}}});
}

void CUnitController::tapeDelete()
{
    if (!tapeIsNotRecording() || !Settings.Tape_ID)
        return;
    // The ID is copied before tapeSetState clears the selection.
    const std::string ID = *Settings.Tape_ID;
    // Switching off with no ID releases the player before the record and the file are removed.
    tapeSetState(FourCC("off"), std::nullopt, false);
    if (CPlist::Dictionary* d = Tapes.AsDictionary())
        d->erase(ID);
    CFiles::Delete(TAPE_Path(ID));
    globalsSave({"Tapes"});
    tapesSyncLibraryItemsAnimated(true);
}

void CUnitController::tapeRename()
{
    if (!tapeSelectedAndOff())
        return;
    const TapeRecord r = ParseRecord(Tapes.Find(*Settings.Tape_ID));
    // The ID is captured now, so a later selection change cannot redirect the rename.
    m_screen->EditName("Tape_Name", r.name, [this, alive = Alive(), ID = *Settings.Tape_ID](const std::string& typed) {
        if (!alive.expired())
            tapeRenameTo(ID, typed);
    });
}

void CUnitController::tapeRenameTo(const std::string& ID, const std::string& typed)
{
    const CPlist* record = Tapes.Find(ID);
    // A tape deleted while the editor was open is left alone.
    if (!record)
        return;
    const TapeRecord r = ParseRecord(record);
    // A '|' becomes a space and letters become upper case, so "my|tape" is stored as "MY TAPE" and
    // the record keeps exactly three fields.
    std::string name = typed;
    for (char& c : name) {
        if (c == '|')
            c = ' ';
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    Tapes.Set(ID, CPlist(name + "|" + r.sortDate + "|" + r.showDate));
    globalsSave({"Tapes"});
    tapesSyncLibraryItemsAnimated(false);
}

bool CUnitController::tapeImport()
{
    const std::optional<std::vector<uint8_t>> audio = m_screen->PasteboardData("public.audio");
    if (!audio || audio->empty())
        return false;
    // The pasted bytes go to a temporary file so ConvertAudioFile can read them from a path.
    const std::string temporary = CFiles::TempPath("tmp");
    if (!CFiles::Write(temporary, *audio, true))
        return false;
    const auto [sortDate, showDate] = TapeDatesNow();
    const std::string ID = RandomID_Hex128();
    // The record is made before conversion. The failure branch erases it again.
    Tapes.Set(ID, CPlist("NEW RECORDING|" + sortDate + "|" + showDate));
    CFiles::CreateFolder(CFiles::LibraryFolder());
    const bool converted = ConvertAudioFile(temporary, TAPE_Path(ID), 0, {}, kTapeRate, kTapeChannels);
    // The temporary file is deleted whatever the conversion result.
    CFiles::Delete(temporary);
    // Audio that cannot be read leaves no tape behind that would play as
    // nothing: the record goes again, and the user hears why.
    if (!converted) {
        if (CPlist::Dictionary* d = Tapes.AsDictionary())
            d->erase(ID);
        m_screen->DisplayText("ERROR", "IMPORTING TAPE", 2010, 1.0);
        return false;
    }
    globalsSave({"Tapes"});
    tapesSyncLibraryItemsAnimated(true);
    return true;
}

void CUnitController::tapeExport()
{
    if (!tapeSelectedAndOff())
        return;
    const TapeRecord r = ParseRecord(Tapes.Find(*Settings.Tape_ID));
    // A 60 s tape shows ~10.6 MB for WAV (60 × 1.4112 / 8) and ~1.0 MB at 128 kbps.
    const double d = State.TapeDuration;
    auto action = [this, alive = Alive()](int bitRate) {
        return [this, alive, bitRate] {
            if (!alive.expired())
                tapeExportWithBitrate(bitRate);
        };
    };
    auto size = [](const char* format, double megabytes) {
        char text[80];
        std::snprintf(text, sizeof text, format, megabytes);
        return std::string(text);
    };
    m_screen->ShowMenu({"Export tape '" + r.name + "' \n " + r.showDate, "Tape_Export",
        {{size("Lossless WAV (~%0.1f MB)", d * 1.4112 / 8), false, action(0)},
            {size("Encoded AAC 64 kbps (~%0.1f MB)", d * 0.064 / 8), false, action(64000)},
            {size("Encoded AAC 128 kbps (~%0.1f MB)", d * 0.128 / 8), false, action(128000)},
            {size("Encoded AAC 256 kbps (~%0.1f MB)", d * 0.256 / 8), false, action(256000)},
            {"Cancel", false, {}}}});
}

std::string CUnitController::tapeExportName(const std::string& extension) const
{
    // A ':' in the shown time becomes '.', so 12:05:09 turns into 12.05.09 in the file name.
    const TapeRecord r = ParseRecord(Settings.Tape_ID ? Tapes.Find(*Settings.Tape_ID) : nullptr);
    std::string show = r.showDate;
    for (char& c : show)
        if (c == ':')
            c = '.';
    return r.name + " - " + show + extension;
}

void CUnitController::tapeExportWithBitrate(int bitRate)
{
    if (bitRate < 0 || !tapeSelectedAndOff())
        return;
    const std::string source = TAPE_Path(*Settings.Tape_ID);
    // A rate of 0 copies the WAV synchronously; positive rates encode AAC on m_tapeExportThread.
    if (bitRate == 0) {
        State.Modal = FourCC("texp");
        globalsExport(source, tapeExportName(".wav"), "TAPE", "Tape_Export", false);
        State.Modal = 0;
        return;
    }
    // A joinable std::thread must be joined before it is assigned to, or std::terminate is called.
    if (m_tapeExportThread.joinable())
        m_tapeExportThread.join(); // the last one has reported already
    State.Modal = FourCC("taac");
    const std::string name = tapeExportName(".m4a");
    const std::string temporary = CFiles::TempPath("tmp.m4a");
    m_tapeExportThread = std::thread([this, alive = Alive(), source, temporary, name, bitRate] {
        double lastShown = -1;
        // lastShown lives in the thread's lambda and is shared by reference. Progress text goes
        // out at most every 0.1 s, and the callback returns false once Modal has left 'taac'.
        auto progress = [this, alive, &lastShown](float fraction) {
            const double now = CHostClock::Seconds();
            if (now - lastShown >= 0.1) {
                lastShown = now;
                const std::string percent = std::to_string(static_cast<int>(std::lround(fraction * 100))) + "%";
                CMainQueue::Get().Post([this, alive, percent] {
                    if (!alive.expired())
                        m_screen->DisplayText(percent, "ENCODING", 2005, 1.0);
                });
            }
            return State.Modal == FourCC("taac");
        };
        const bool ok = ConvertAudioFile(source, temporary, bitRate, progress);
        CMainQueue::Get().Post([this, alive, ok, temporary, name] {
            if (alive.expired())
                return;
            // A cancel wins over the result: the partial file is deleted.
            if (State.Modal == FourCC("tcan")) {
                CFiles::Delete(temporary);
                m_screen->DisplayText("CANCELLED", "ENCODING", 2005, 1.0);
            } else if (!ok) {
                m_screen->DisplayText("ERROR", "ENCODING", 2010, 1.0);
            } else {
                globalsExport(temporary, name, "TAPE", "Tape_Export", true);
            }
            // Modal returns to 0 in every outcome.
            State.Modal = 0;
        });
    });
}

void CUnitController::tapeEncodingCancel()
{
    // Only a running AAC encode can be cancelled.
    if (State.Modal == FourCC("taac"))
        State.Modal = FourCC("tcan");
}

void CUnitController::globalsExport(const std::string& file, const std::string& name, const std::string& typeDescription,
    const std::string& anchor, bool move)
{
    const std::string path = CFiles::TempPath(SafeFileName(name, "EXPORT"));
    std::error_code ec;
    if (move) {
        // The non-throwing rename reports through ec. On failure the source is deleted, so nothing
        // is left in the temp folder.
        std::filesystem::rename(file, path, ec);
        if (ec)
            CFiles::Delete(file);
    }
    // Copy mode, used for WAV, leaves the library file in place.
    if ((move && ec) || (!move && !CFiles::Copy(file, path))) {
        m_screen->DisplayText("ERROR", typeDescription + " EXPORT", 2010, 1.0);
        return;
    }
    m_screen->ShareFile(path, typeDescription, anchor);
}

std::vector<CLibraryItem> CUnitController::tapesLibraryItems() const
{
    std::vector<CLibraryItem> items;
    const CPlist::Dictionary* d = Tapes.AsDictionary();
    if (!d)
        return items;
    for (const auto& [id, record] : *d) {
        const TapeRecord r = ParseRecord(&record);
        CLibraryItem item;
        item.id = id;
        // The key is the whole record text: name, then sortable date.
        item.sortText = record.AsString() ? *record.AsString() : "";
        std::string first, second;
        SmartSplit(r.name, first, second, true);
        item.lines = first + "|" + second;
        item.selected = Settings.Tape_ID && *Settings.Tape_ID == id;
        item.spoken = "Tape " + r.name + ", " + r.showDate;
        items.push_back(std::move(item));
    }
    std::vector<std::string> keys;
    for (const CLibraryItem& item : items)
        keys.push_back(item.sortText);
    std::vector<CLibraryItem> sorted;
    // The rows are rebuilt in the index order that IndexFromStrings gives for the keys.
    for (size_t i : IndexFromStrings(keys))
        sorted.push_back(items[i]);
    return sorted;
}

void CUnitController::tapesSyncLibraryItemsAnimated(bool animated)
{
    // In this code animated is true only when a tape is added or removed.
    m_screen->SyncLibraryItems(FourCC("tape"), animated);
}

} // namespace lw
