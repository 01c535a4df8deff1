// The tape library's operations: the more menu, deleting and renaming a
// tape, importing audio from the pasteboard, exporting a tape as WAV or AAC
// (encoded in the background, with progress and cancel), and the list the
// screen shows.

#include "plugin/CTapeRecorder.h"

#include "plugin/CSharedLibraries.h"
#include "plugin/ExportedFile.h"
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

namespace lw {

// Each menu action is wrapped so it runs only while the owner lives; tapeSelectedAndOff has made
// sure a tape is selected before Find.
void CTapeRecorder::tapeMore()
{
    if (!tapeSelectedAndOff())
        return;
    const TapeRecord r = ParseTapeRecord(Tapes.Find(*Settings.Tape_ID));
    auto alive = m_host.tapeAlive();
    auto act = [this, alive](std::function<void()> f) {
        return [alive, f = std::move(f)] {
            if (!alive.expired())
                f();
        };
    };
    m_host.tapeScreen().ShowMenu({"Tape '" + r.name + "' \n " + r.showDate, "Tape_More",
        {{"Delete", true, act([this] { tapeDeletePopup(); })}, {"Rename", false, act([this] { tapeRename(); })},
            {"Cancel", false, {}}}});
}

// ParseTapeRecord receives null when nothing is selected.
void CTapeRecorder::tapeDeletePopup()
{
    const TapeRecord r = ParseTapeRecord(Settings.Tape_ID ? Tapes.Find(*Settings.Tape_ID) : nullptr);
    m_host.tapeScreen().Alert("Delete tape '" + r.name + "' \n " + r.showDate, "Are you sure? This action cannot be undone.",
        {{"Delete", true, [this, alive = m_host.tapeAlive()] {
              if (!alive.expired())
                  tapeDelete();
          }},
            {"Cancel", false, {}}});
}

// Checked again because the confirmation comes later: a recording started meanwhile, or a cleared
// selection, deletes nothing.
void CTapeRecorder::tapeDelete()
{
    if (!tapeIsNotRecording() || !Settings.Tape_ID)
        return;
    const std::string ID = *Settings.Tape_ID;
    // The tape is turned off and deselected first, which drops its player, before its record and
    // file go.
    tapeSetState(FourCC("off"), std::nullopt, false);
    if (CPlist::Dictionary* d = Tapes.AsDictionary())
        d->erase(ID);
    CFiles::Delete(TAPE_Path(ID));
    m_libraries.Save({"Tapes"});
    tapesSyncLibraryItemsAnimated(true);
}

void CTapeRecorder::tapeRename()
{
    if (!tapeSelectedAndOff())
        return;
    const TapeRecord r = ParseTapeRecord(Tapes.Find(*Settings.Tape_ID));
    // The ID is taken now, so a typed name renames that tape even if the selection changes while
    // the editor is open.
    auto renamed = [this, alive = m_host.tapeAlive(), ID = *Settings.Tape_ID](const std::string& typed) {
        if (!alive.expired())
            tapeRenameTo(ID, typed);
    };
    m_host.tapeScreen().EditName("Tape_Name", r.name, renamed);
}

void CTapeRecorder::tapeRenameTo(const std::string& ID, const std::string& typed)
{
    const CPlist* record = Tapes.Find(ID);
    // A tape deleted while its name was being typed renames nothing.
    if (!record)
        return;
    const TapeRecord r = ParseTapeRecord(record);
    // Only the name changes; both dates are kept.
    Tapes.Set(ID, CPlist(LibraryItemName(typed) + "|" + r.sortDate + "|" + r.showDate));
    m_libraries.Save({"Tapes"});
    tapesSyncLibraryItemsAnimated(false);
}

std::optional<std::string> CTapeRecorder::tapeImport()
{
    const std::optional<std::vector<uint8_t>> audio = m_host.tapeScreen().PasteboardData("public.audio");
    if (!audio || audio->empty())
        return std::nullopt;
    // The pasteboard's bytes go to a temporary file, which is deleted after conversion whether or
    // not it worked.
    const std::string temporary = CFiles::TempPath("tmp");
    if (!CFiles::Write(temporary, *audio, true))
        return std::nullopt;
    const auto [sortDate, showDate] = TapeDatesNow();
    const std::string ID = RandomID_Hex128();
    // The new record gets the same "NEW RECORDING" name and current dates a recording gets.
    Tapes.Set(ID, CPlist("NEW RECORDING|" + sortDate + "|" + showDate));
    CFiles::CreateFolder(CFiles::LibraryFolder());
    const bool converted = ConvertAudioFile(temporary, TAPE_Path(ID), 0, {}, kTapeRate, kTapeChannels);
    CFiles::Delete(temporary);
    // Audio that cannot be read leaves no tape behind that would play as
    // nothing: the record goes again, and the user hears why.
    if (!converted) {
        if (CPlist::Dictionary* d = Tapes.AsDictionary())
            d->erase(ID);
        m_host.tapeScreen().DisplayText("ERROR", "IMPORTING TAPE", 2010, 1.0);
        return std::nullopt;
    }
    // Only a converted tape is saved and listed, and its ID returned.
    m_libraries.Save({"Tapes"});
    tapesSyncLibraryItemsAnimated(true);
    return ID;
}

void CTapeRecorder::tapeExport()
{
    if (!tapeSelectedAndOff())
        return;
    const TapeRecord r = ParseTapeRecord(Tapes.Find(*Settings.Tape_ID));
    // Sizes are estimated from the duration in seconds: WAV at 1.4112 megabits a second, AAC at
    // its bit rate, divided by 8 for megabytes. A 60 s tape shows ~10.6 MB as WAV and ~1.0 MB at
    // 128 kbps.
    const double d = State.TapeDuration;
    auto action = [this, alive = m_host.tapeAlive()](int bitRate) {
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
    m_host.tapeScreen().ShowMenu({"Export tape '" + r.name + "' \n " + r.showDate, "Tape_Export",
        {{size("Lossless WAV (~%0.1f MB)", d * 1.4112 / 8), false, action(0)},
            {size("Encoded AAC 64 kbps (~%0.1f MB)", d * 0.064 / 8), false, action(64000)},
            {size("Encoded AAC 128 kbps (~%0.1f MB)", d * 0.128 / 8), false, action(128000)},
            {size("Encoded AAC 256 kbps (~%0.1f MB)", d * 0.256 / 8), false, action(256000)},
            {"Cancel", false, {}}}});
}

std::string CTapeRecorder::tapeExportName(const std::string& extension) const
{
    const TapeRecord r = ParseTapeRecord(Settings.Tape_ID ? Tapes.Find(*Settings.Tape_ID) : nullptr);
    // Colons in the shown date become dots: a shown "12:30" gives "NAME - 12.30.wav".
    std::string show = r.showDate;
    for (char& c : show)
        if (c == ':')
            c = '.';
    return r.name + " - " + show + extension;
}

void CTapeRecorder::tapeExportWithBitrate(int bitRate)
{
    if (bitRate < 0 || !tapeSelectedAndOff())
        return;
    const std::string source = TAPE_Path(*Settings.Tape_ID);
    // A WAV is shared as the tape's own file, under the modal 'texp' while the share runs.
    if (bitRate == 0) {
        State.Modal = FourCC("texp");
        ShareExportedFile(m_host.tapeScreen(), source, tapeExportName(".wav"), "TAPE", "Tape_Export", false);
        State.Modal = 0;
        return;
    }
    // A finished thread still needs joining before a new one is assigned; assigning to a joinable
    // std::thread would terminate the program.
    if (m_tapeExportThread.joinable())
        m_tapeExportThread.join(); // the last one has reported already
    // 'taac' marks encoding under way; tapeEncodingCancel turns it into 'tcan', which the progress
    // callback reads to stop and the completion reads to discard.
    State.Modal = FourCC("taac");
    const std::string name = tapeExportName(".m4a");
    const std::string temporary = CFiles::TempPath("tmp.m4a");
    m_tapeExportThread = std::thread([this, alive = m_host.tapeAlive(), source, temporary, name, bitRate] {
        double lastShown = -1;
        // The progress callback posts a percentage at most every 0.1 s (0.456 shows as "46%") and
        // returns false once the modal has left 'taac', which asks the conversion to stop.
        auto progress = [this, alive, &lastShown](float fraction) {
            const double now = CHostClock::Seconds();
            if (now - lastShown >= 0.1) {
                lastShown = now;
                const std::string percent = std::to_string(static_cast<int>(std::lround(fraction * 100))) + "%";
                CMainQueue::Get().Post([this, alive, percent] {
                    if (!alive.expired())
                        m_host.tapeScreen().DisplayText(percent, "ENCODING", 2005, 1.0);
                });
            }
            return State.Modal == FourCC("taac");
        };
        const bool ok = ConvertAudioFile(source, temporary, bitRate, progress);
        // The outcome is handled on the main thread: a cancel deletes the temporary file, a
        // failure shows the error, a success shares the encoded file; the modal clears in every
        // case.
        CMainQueue::Get().Post([this, alive, ok, temporary, name] {
            if (alive.expired())
                return;
            if (State.Modal == FourCC("tcan")) {
                CFiles::Delete(temporary);
                m_host.tapeScreen().DisplayText("CANCELLED", "ENCODING", 2005, 1.0);
            } else if (!ok) {
                m_host.tapeScreen().DisplayText("ERROR", "ENCODING", 2010, 1.0);
            } else {
                ShareExportedFile(m_host.tapeScreen(), temporary, name, "TAPE", "Tape_Export", true);
            }
            State.Modal = 0;
        });
    });
}

void CTapeRecorder::tapeEncodingCancel()
{
    // Only an encoding in progress can be cancelled; other modals stay.
    if (State.Modal == FourCC("taac"))
        State.Modal = FourCC("tcan");
}

std::vector<CLibraryItem> CTapeRecorder::tapesLibraryItems() const
{
    std::vector<CLibraryItem> items;
    const CPlist::Dictionary* d = Tapes.AsDictionary();
    if (!d)
        return items;
    // Each record's full "NAME|SORTDATE|SHOWDATE" string is its sort text; the name is split into
    // two display lines and the selected tape is marked.
    for (const auto& [id, record] : *d) {
        const TapeRecord r = ParseTapeRecord(&record);
        CLibraryItem item;
        item.id = id;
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
    // The items are reordered by the indices IndexFromStrings returns for the sort texts.
    std::vector<CLibraryItem> sorted;
    for (size_t i : IndexFromStrings(keys))
        sorted.push_back(items[i]);
    return sorted;
}

void CTapeRecorder::tapesSyncLibraryItemsAnimated(bool animated)
{
    // The screen is asked to refresh the list filed under 'tape'.
    m_host.tapeScreen().SyncLibraryItems(FourCC("tape"), animated);
}

} // namespace lw
