// The controller's side of the unit's own MIDI input: starting and stopping
// the receiver, connecting the saved source, what happens when sources come
// and go, the source picker, and the words that reach the engine.

#include "plugin/CUnitController.h"

#include "midi/CMidiReceiver.h"

namespace lw {

namespace {

constexpr uint32_t kNoneID = static_cast<uint32_t>(kMidiNone);

} // namespace

void CUnitController::midiInit()
{
    if (CMidiReceiver::DevicesAllowed())
        m_midi.Init(this);
    midiClearKeys();
    midiConnectTo(Settings.MidiSourceID);
    m_midi.SetChannels(static_cast<unsigned>(Settings.MidiChannel));
    State.pMidiID = ~uint32_t{0}; // the source text differs from any real one: redrawn
}

void CUnitController::midiExit()
{
    m_midi.Exit();
    midiClearKeys();
}

void CUnitController::midiConnectTo(uint32_t sourceID)
{
    if (!m_midi.Inited())
        return; // without any MIDI system the saved choice is kept for the next start
    m_midi.SetConnection(static_cast<int>(sourceID));
    State.HasLastMidiPitchShift = false;
    State.HasLastMidiFormantShift = false;
    Settings.MidiSourceID = static_cast<uint32_t>(m_midi.m_connectedID);
    State.pMidiID = ~uint32_t{0};
}

void CUnitController::midiSourceChange()
{
    const CMidiSourcePicker picker = m_midi.ConnectionSelectionController("Select Midi Source", true, true);
    CMenu menu;
    menu.title = picker.title;
    menu.anchor = "Midi_SourceChange";
    for (const CMidiPickerChoice& choice : picker.choices) {
        CMenuAction action{choice.title, false, {}};
        if (!choice.cancel) {
            action.action = [this, alive = Alive(), result = choice.result] {
                if (alive.expired())
                    return;
                if (result == kMidiBluetooth) {
                    const CMidiNotice notice = MidiBluetoothNotice();
                    m_screen->Alert(notice.title, notice.message, {{"Ok", false, {}}});
                } else {
                    midiConnectTo(static_cast<uint32_t>(result));
                }
            };
        }
        menu.actions.push_back(std::move(action));
    }
    m_screen->ShowMenu(menu);
}

void CUnitController::midiSetupChanged()
{
    if (Settings.MidiSourceID == kNoneID)
        return;
    m_midi.SetConnection(static_cast<int>(Settings.MidiSourceID));
    if (m_midi.m_connectedID == kMidiNone) {
        Settings.MidiSourceID = kNoneID;
        m_screen->DisplayText("DISCONNECTED", "MIDI", 10, 1.0);
    }
}

void CUnitController::midiReceive(double hostSeconds, int count, const uint32_t* words)
{
    State.TimeLastMidiReceive = hostSeconds;
    ForwardMidiWordsToEngine(Engine, count, words);
}

} // namespace lw
