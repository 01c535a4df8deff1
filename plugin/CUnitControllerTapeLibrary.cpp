// The tape library's operations: the more menu, deleting and renaming a
// tape, importing audio from the pasteboard, exporting a tape as WAV or AAC
// (encoded in the background, with progress and cancel), and the list the
// screen shows.

#include "plugin/CUnitController.h"
#include "plugin/TapeRecords.h"

#include "media/ConvertAudioFile.h"
#include "storage/CFiles.h"
#include "storage/Identifiers.h"
#include "storage/TextHelpers.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace lw {

// Opens the More menu only when tapeSelectedAndOff agrees: it refuses during recording or with no
// selection, and it pauses a playing tape first.
void CUnitController::tapeMore()
{
    if (!tapeSelectedAndOff())
        return;
    const TapeRecord r = ParseTapeRecord(Tapes.Find(*Settings.Tape_ID));
    auto alive = Alive();
    // act wraps each menu action so that it runs only while the controller's Alive() token has not
    // expired; a choice made after the controller is gone does nothing. Cancel gets an empty
    // action.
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
    // With no tape selected the record pointer is null, so the title shows an empty name and date
    // instead of failing.
    const TapeRecord r = ParseTapeRecord(Settings.Tape_ID ? Tapes.Find(*Settings.Tape_ID) : nullptr);
    m_screen->Alert("Delete tape '" + r.name + "' \n " + r.showDate, "Are you sure? This action cannot be undone.",
        {{"Delete", true, [this, alive = Alive()] {
              if (!alive.expired())
                  tapeDelete();
          }},
            {"Cancel", false, {}}});
}

void CUnitController::tapeDelete()
{
    // Nothing happens while recording, where tapeIsNotRecording shows FIRST STOP, or when no tape
    // is selected.
    if (!tapeIsNotRecording() || !Settings.Tape_ID)
        return;
    // The ID is copied because the next call clears Settings.Tape_ID.
    const std::string ID = *Settings.Tape_ID;
    // Switching off with no ID makes tapeSetState release the tape player before the file is
    // deleted below.
    tapeSetState(FourCC("off"), std::nullopt, false);
    if (CPlist::Dictionary* d = Tapes.AsDictionary())
        d->erase(ID);
    CFiles::Delete(TAPE_Path(ID));
    // The save stores the removal. The list sync is animated because a row disappears.
    globalsSave({"Tapes"});
    tapesSyncLibraryItemsAnimated(true);
}

void CUnitController::tapeRename()
{
    if (!tapeSelectedAndOff())
        return;
    const TapeRecord r = ParseTapeRecord(Tapes.Find(*Settings.Tape_ID));
    // The ID is captured when the editor opens, so the typed name goes to that tape even if the
    // selection changes in the meantime.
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
    const TapeRecord r = ParseTapeRecord(record);
    // The record keeps its three-field form name|sortDate|showDate. Only the name part is
    // replaced, with the typed text passed through LibraryItemName, and both dates are carried
    // over.
    Tapes.Set(ID, CPlist(LibraryItemName(typed) + "|" + r.sortDate + "|" + r.showDate));
    globalsSave({"Tapes"});
    tapesSyncLibraryItemsAnimated(false);
}

std::optional<std::string> CUnitController::tapeImport()
{
    const std::optional<std::vector<uint8_t>> audio = m_screen->PasteboardData("public.audio");
    // An empty or missing pasteboard returns nullopt without touching the library.
    if (!audio || audio->empty())
        return std::nullopt;
    // The pasted bytes go to a temporary file so that ConvertAudioFile can read them from a path.
    const std::string temporary = CFiles::TempPath("tmp");
    if (!CFiles::Write(temporary, *audio, true))
        return std::nullopt;
    const auto [sortDate, showDate] = TapeDatesNow();
    const std::string ID = RandomID_Hex128();
    // A new random ID gets a record named NEW RECORDING with the current dates before conversion.
    // The failure branch below erases that record again.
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
        return std::nullopt;
    }
    globalsSave({"Tapes"});
    tapesSyncLibraryItemsAnimated(true);
    // On success the caller gets the new tape's ID. Every earlier exit gives nullopt.
    return ID;
}

void CUnitController::tapeExport()
{
    if (!tapeSelectedAndOff())
        return;
    const TapeRecord r = ParseTapeRecord(Tapes.Find(*Settings.Tape_ID));
    // Each size is the duration in seconds times a megabit-per-second figure, divided by 8. A 60 s
    // tape shows ~10.6 MB for WAV and ~1.0 MB at 128 kbps.
    const double d = State.TapeDuration;
    auto action = [this, alive = Alive()](int bitRate) {
        return [this, alive, bitRate] {
            if (!alive.expired())
                tapeExportWithBitrate(bitRate);
        };
    };
    auto size = [](const char* format, double megabytes) {
        char text[80];
        // snprintf into 80 chars truncates a long figure rather than overflowing the buffer.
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

// Builds "name - showDate" plus the extension. The ':' characters become '.', so a time of
// 12:05:09 appears as 12.05.09 in the file name.
std::string CUnitController::tapeExportName(const std::string& extension) const
{
    const TapeRecord r = ParseTapeRecord(Settings.Tape_ID ? Tapes.Find(*Settings.Tape_ID) : nullptr);
    std::string show = r.showDate;
    for (char& c : show)
        if (c == ':')
            c = '.';
    return r.name + " - " + show + extension;
}

void CUnitController::tapeExportWithBitrate(int bitRate)
{
    // Negative rates are rejected. A rate of 0 selects a plain WAV copy; any positive rate starts
    // an AAC encode in the background.
    if (bitRate < 0 || !tapeSelectedAndOff())
        return;
    const std::string source = TAPE_Path(*Settings.Tape_ID);
    if (bitRate == 0) {
        // 'texp' marks the modal state only while the synchronous copy and share call run.
        State.Modal = FourCC("texp");
        globalsExport(source, tapeExportName(".wav"), "TAPE", "Tape_Export", false);
        State.Modal = 0;
        return;
    }
    // Assigning to a joinable std::thread calls std::terminate, so the previous encoder is joined
    // before a new one starts.
    if (m_tapeExportThread.joinable())
        m_tapeExportThread.join(); // the last one has reported already
    State.Modal = FourCC("taac");
    const std::string name = tapeExportName(".m4a");
    const std::string temporary = CFiles::TempPath("tmp.m4a");
    m_tapeExportThread = std::thread([this, alive = Alive(), source, temporary, name, bitRate] {
        // Starting at -1 lets the first report through the 0.1 s gate. Later reports are at least
        // 0.1 s apart.
        double lastShown = -1;
        auto progress = [this, alive, &lastShown](float fraction) {
            const double now = CHostClock::Seconds();
            if (now - lastShown >= 0.1) {
                lastShown = now;
                // A fraction of 0.456 rounds to "46%". The text is shown on the main queue, not on
                // this thread.
                const std::string percent = std::to_string(static_cast<int>(std::lround(fraction * 100))) + "%";
                CMainQueue::Get().Post([this, alive, percent] {
                    if (!alive.expired())
                        m_screen->DisplayText(percent, "ENCODING", 2005, 1.0);
                });
            }
            // The callback returns true only while Modal is still 'taac'. tapeEncodingCancel turns
            // Modal into 'tcan'.
            return State.Modal == FourCC("taac");
        };
        const bool ok = ConvertAudioFile(source, temporary, bitRate, progress);
        CMainQueue::Get().Post([this, alive, ok, temporary, name] {
            if (alive.expired())
                return;
            // A cancel wins over the result: the temporary file is deleted even if encoding
            // reported success.
            if (State.Modal == FourCC("tcan")) {
                CFiles::Delete(temporary);
                m_screen->DisplayText("CANCELLED", "ENCODING", 2005, 1.0);
            } else if (!ok) {
                m_screen->DisplayText("ERROR", "ENCODING", 2010, 1.0);
            } else {
                // move is true, so the encoded temporary file itself becomes the shared file.
                globalsExport(temporary, name, "TAPE", "Tape_Export", true);
            }
            // Modal returns to 0 in every outcome, which ends the encode's modal state.
            State.Modal = 0;
        });
    });
}

void CUnitController::tapeEncodingCancel()
{
    // Only a running AAC encode can be cancelled. In any other modal state the call does nothing.
    if (State.Modal == FourCC("taac"))
        State.Modal = FourCC("tcan");
}

void CUnitController::globalsExport(const std::string& file, const std::string& name, const std::string& typeDescription,
    const std::string& anchor, bool move)
{
    // The shared copy lives in the temp folder, under a name SafeFileName derives from name, with
    // EXPORT as its fallback.
    const std::string path = CFiles::TempPath(SafeFileName(name, "EXPORT"));
    std::error_code ec;
    if (move) {
        // The non-throwing rename reports through ec. On failure the source is deleted, so no
        // temporary file is left behind.
        std::filesystem::rename(file, path, ec);
        if (ec)
            CFiles::Delete(file);
    }
    // An error shows when the rename failed in move mode or the copy failed in copy mode. The WAV
    // path uses copy, so the library file stays in place.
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
        const TapeRecord r = ParseTapeRecord(&record);
        CLibraryItem item;
        item.id = id;
        // The key is the whole record text: name first, then the sortable date.
        item.sortText = record.AsString() ? *record.AsString() : "";
        std::string first, second;
        // SmartSplit splits the name into the two display lines, which are joined here by '|'.
        SmartSplit(r.name, first, second, true);
        item.lines = first + "|" + second;
        // Marks the row of the currently selected tape.
        item.selected = Settings.Tape_ID && *Settings.Tape_ID == id;
        item.spoken = "Tape " + r.name + ", " + r.showDate;
        items.push_back(std::move(item));
    }
    std::vector<std::string> keys;
    for (const CLibraryItem& item : items)
        keys.push_back(item.sortText);
    std::vector<CLibraryItem> sorted;
    // The rows are rebuilt in the index order that IndexFromStrings returns for the keys.
    for (size_t i : IndexFromStrings(keys))
        sorted.push_back(items[i]);
    return sorted;
}

void CUnitController::tapesSyncLibraryItemsAnimated(bool animated)
{
    // The screen resyncs the list tagged 'tape'. In this code animated is true only when a tape is
    // added or removed.
    m_screen->SyncLibraryItems(FourCC("tape"), animated);
}

} // namespace lw
