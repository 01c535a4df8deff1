#include "tools/render/TapeOut.h"

#include "plugin/CGlobals.h"
#include "plugin/CUnitController.h"
#include "sys/au/AUAudioUnit.h"
#include "sys/foundation/CMainQueue.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace lw::render {

namespace {

bool EndsWith(const std::string& s, const char* end)
{
    const std::string e(end);
    return s.size() > e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

} // namespace

TapeOut::~TapeOut()
{
    if (m_controller)
        m_controller->SetScreen(nullptr);
}

bool TapeOut::Start(au::AUAudioUnit& unit, CUnitController& controller, std::string& error)
{
    m_controller = &controller;
    const CPlist marker = CGlobals::Info("AU_APP");
    unit.setContextName(marker.AsString() ? *marker.AsString() : "");
    CMainQueue::Get().Pump();
    controller.SetScreen(this);
    controller.tapeRec();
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
    while (writer && writer->pendingSamples() > CWavWriter::kRingSamples / 2 && !writer->failed())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    CMainQueue::Get().Pump();
}

bool TapeOut::Finish(const std::string& path, bool showProgress, std::string& error)
{
    CUnitController& c = *m_controller;
    m_showProgress = showProgress;
    const bool failed = c.State.Tape == FourCC("err");
    c.tapeStop();
    if (failed || !c.tapeError().empty()) {
        error = "the tape recording failed: " + (c.tapeError().empty() ? std::string("write error") : c.tapeError());
        return false;
    }
    if (c.tapeDroppedFrames() > 0)
        std::fprintf(stderr, "larkwell-render: warning: the tape dropped %lld frames (the disk fell behind)\n",
            static_cast<long long>(c.tapeDroppedFrames()));
    c.tapeExportWithBitrate(EndsWith(path, ".m4a") ? 128000 : 0);
    while (c.State.Modal != 0) { // the AAC export runs in the background
        CMainQueue::Get().Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    CMainQueue::Get().Pump();
    if (m_showProgress && !m_lastText.empty())
        std::fputc('\n', stderr);
    bool ok = !m_shared.empty();
    if (!ok)
        error = "the tape export failed";
    if (ok) {
        std::error_code ec;
        std::filesystem::rename(m_shared, path, ec);
        if (ec) {
            // Another file system: copy, then drop the exported file.
            std::filesystem::copy_file(m_shared, path, std::filesystem::copy_options::overwrite_existing, ec);
            std::filesystem::remove(m_shared);
        }
        if (ec) {
            ok = false;
            error = "cannot write '" + path + "': " + ec.message();
        }
    }
    c.tapeDelete();
    c.SetScreen(nullptr);
    return ok;
}

void TapeOut::DisplayText(const std::string& first, const std::string& second, int, double)
{
    if (second == "ENCODING" && m_showProgress) {
        m_lastText = first;
        std::fprintf(stderr, "\rencoding the tape %s   ", first.c_str());
        std::fflush(stderr);
    }
}

void TapeOut::ShareFile(const std::string& path, const std::string&, const std::string&)
{
    m_shared = path;
}

} // namespace lw::render
