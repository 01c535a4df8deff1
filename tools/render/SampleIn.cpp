/*
 * Puts a sample in the sampler, either by selecting a library sample whose entry name matches
 * exactly or by importing a file under a fresh random ID. The import runs by rendering silent
 * blocks through the host and pumping the main queue until the sampler leaves its importing state.
 * The two files of an imported sample are noted for removal on a signal from the moment the ID
 * exists; Keep publishes them and Forget drops those notes, while the destructor deletes an unkept
 * import. Load comes first: until a controller is set, the other calls do nothing or report
 * nothing. As the controller's screen, the object catches alerts, whose text can end an error
 * message.
 */
#include "tools/render/SampleIn.h"

#include "media/CImportReader.h"
#include "plugin/CGlobals.h"
#include "plugin/CUnitController.h"
#include "storage/Identifiers.h"
#include "storage/TextHelpers.h"
#include "sys/au/AUAudioUnit.h"
#include "sys/au/AUOfflineHost.h"
#include "sys/foundation/CMainQueue.h"
#include "tools/render/FileSafety.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

namespace lw::render {

SampleIn::~SampleIn()
{
    // Without a Load nothing was touched.
    if (!m_controller)
        return;
    // An import not kept is deleted through the sampler before its removal notes go; the screen is
    // unset last, so the controller keeps no pointer to this object.
    if (!m_importedID.empty())
        m_controller->samplerDelete(m_importedID);
    Forget();
    m_controller->SetScreen(nullptr);
}

void SampleIn::Forget()
{
    if (m_importedID.empty())
        return;
    // From here the files outlive a signal, whether kept or already deleted.
    KeepOnSignal(CUnitController::FLS_Path(m_importedID));
    KeepOnSignal(CUnitController::VOL_Path(m_importedID));
    m_importedID.clear();
}

bool SampleIn::Load(au::AUAudioUnit& unit, CUnitController& controller, au::AUOfflineHost& host, int block,
    const std::string& fileOrName, std::string& name, std::string& error)
{
    m_controller = &controller;
    const CPlist marker = CGlobals::Info("AU_APP");
    // The AU_APP marker, or an empty name when there is none, tells the unit our own app hosts it.
    unit.setContextName(marker.AsString() ? *marker.AsString() : "");
    CMainQueue::Get().Pump();
    controller.SetScreen(this);
    controller.setEffectivePlayMode(FourCC("samp"), false);

    // A path that does not exist is taken as a library name; the first entry whose name matches
    // exactly is selected.
    if (!std::filesystem::exists(fileOrName)) {
        for (const CLibraryItem& item : controller.samplesLibraryItems()) {
            if (CUnitController::SampleEntryName(controller.Samples.Find(item.id)) == fileOrName) {
                controller.samplerSelectItem(item.id);
                name = fileOrName;
                return true;
            }
        }
        error = "no file and no library sample named '" + fileOrName + "' (see --list-samples)";
        return false;
    }

    const std::string fileName = UpperCase(std::filesystem::path(fileOrName).filename().string());
    // Named for removal before they exist, so no moment leaves them behind.
    m_importedID = RandomID_Hex128();
    RemoveOnSignal(CUnitController::FLS_Path(m_importedID));
    RemoveOnSignal(CUnitController::VOL_Path(m_importedID));
    // Throttle's one-minute refresh of the files' times counts from here.
    m_touched = std::chrono::steady_clock::now();
    if (!controller.samplerImportFile(fileOrName, fileName, m_importedID)) {
        // Alert keeps the last text the unit showed, a better reason than the generic one.
        error = m_lastAlert.empty() ? "the sample could not be imported" : m_lastAlert;
        return false;
    }
    // The import plays into silence that nobody hears. This thread is the
    // unit's main thread too, so what the engine posts to it runs between
    // blocks: an engine that asked for a clean-up stays silent, the import
    // standing still, until the clean-up has run, which ends the import.
    std::vector<float> silence(static_cast<size_t>(block), 0.0f), left(silence.size()), right(silence.size());
    const float* in[1] = {silence.data()};
    float* out[2] = {left.data(), right.data()};
    // Each pass waits, 1 ms at a time, until the import reader can take a block, renders one block
    // of silence, then pumps the queue.
    while (controller.State.Sampler == FourCC("impo")) {
        while (!controller.sampleImportReader().ReadyFor(block))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (host.Render(in, static_cast<uint32_t>(block), out) != 0) {
            error = "the unit stopped rendering while importing";
            return false;
        }
        CMainQueue::Get().Pump();
    }
    // At most 5000 rounds of 1 ms, about five seconds, for the sampler to reach "off"; the
    // settings check below decides success either way.
    for (int i = 0; i < 5000 && controller.State.Sampler != FourCC("off"); ++i) {
        CMainQueue::Get().Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CMainQueue::Get().Pump();
    // Success is a Sample_ID in the settings that the library can find, not the sampler's state.
    if (!controller.Settings.Sample_ID || !controller.Samples.Find(*controller.Settings.Sample_ID)) {
        error = "importing the sample failed" + (m_lastAlert.empty() ? std::string() : ": " + m_lastAlert);
        return false;
    }
    name = controller.Settings.Sample_Name.value_or("");
    // Values that are no sound are a warning, not a failure.
    if (const int64_t bad = controller.sampleImportReader().BadFrames(); bad > 0)
        std::fprintf(stderr,
            "larkwell-render: warning: %lld frame%s of '%s' held values that are no sound (not a number, infinite or "
            "beyond +40 dBFS); imported as silence\n",
            static_cast<long long>(bad), bad == 1 ? "" : "s", fileOrName.c_str());
    // The import moved the host's position; the render starts again at time 0.
    host.SetPosition(0);
    return true;
}

// A sample's audio is stored as it is imported: mono floats at the import's rate.
const int SampleIn::kRate = CImportReader::kRate;

// Mono floats make the FLS file's size divided by four bytes the frame count, e.g. 192000 bytes
// give 48000 frames; a failed size read gives 0.
long long SampleIn::Frames() const
{
    if (!m_controller || !m_controller->Settings.Sample_ID)
        return 0;
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(CUnitController::FLS_Path(*m_controller->Settings.Sample_ID), ec);
    return ec ? 0 : static_cast<long long>(bytes / sizeof(float));
}

void SampleIn::Play()
{
    if (!m_controller)
        return;
    // The settings given on the command line are the sample's own now.
    m_controller->samplerSaveSettings();
    std::lock_guard<CRecursiveLock> lock(m_controller->AudioLock);
    m_controller->keyHandleTriggerSampleArp(true);
}

void SampleIn::Throttle(int frames)
{
    if (!m_controller)
        return;
    // The library's sweep takes files unchanged for minutes as no one's: a
    // long render marks the sample it plays as in use now and then.
    if (!m_importedID.empty() && std::chrono::steady_clock::now() - m_touched > std::chrono::minutes(1)) {
        m_touched = std::chrono::steady_clock::now();
        for (const std::string& path : {CUnitController::FLS_Path(m_importedID), CUnitController::VOL_Path(m_importedID)})
            utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
    }
    const CFluentSampler& sampler = m_controller->Engine.FluentSampler;
    // At most about 2000 ms per call, and no wait once the sampler stops playing.
    for (int i = 0; i < 2000 && m_controller->State.Sampler == FourCC("play") && !sampler.ReadyFor(frames); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool SampleIn::Keep(std::string& error)
{
    if (!m_controller || m_importedID.empty())
        return true;
    // On failure m_importedID stays set, so the destructor deletes the sample.
    if (!m_controller->globalsPublish("Samples", m_importedID, error)) {
        error = "the sample could not be saved in the library: " + error;
        return false;
    }
    // Clearing the ID means the destructor will not delete the kept sample.
    Forget();
    return true;
}

// Display text has no use in a render.
void SampleIn::DisplayText(const std::string& first, const std::string& second, int level, double seconds)
{
}

void SampleIn::Alert(const std::string& title, const std::string& message, const std::vector<CMenuAction>& actions)
{
    // Only the last alert is kept, title and message joined by a space.
    m_lastAlert = title + (message.empty() ? "" : " " + message);
}

} // namespace lw::render
