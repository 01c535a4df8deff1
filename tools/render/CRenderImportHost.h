#pragma once
// What a preset's import asks of the controller, as the offline renderer
// answers it: there is no tape library, sample library or MIDI input to
// reach, so the saved choices are kept in the settings as they are, and
// --export-preset writes them back unchanged.

#include "engine/CSettingsImportHost.h"

namespace lw::render {

class CRenderImportHost final : public CSettingsImportHost {
public:
    explicit CRenderImportHost(CSettings& settings)
        : m_settings(settings)
    {
    }

    void tapeItemSelect(const Text& tapeID) override { m_settings.Tape_ID = tapeID; }
    void midiConnectTo(uint32_t) override {}
    void samplerInitForPlay(const std::string& sampleID) override { m_settings.Sample_ID = sampleID; }

private:
    CSettings& m_settings;
};

} // namespace lw::render
