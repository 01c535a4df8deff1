#include "plugin/CUnitControllerMidi.h"

#include "midi/CMidiReceiver.h"
#include "plugin/CUnitController.h"

namespace lw {

namespace {

constexpr uint32_t kNoneID = static_cast<uint32_t>(kMidiNone);

} // namespace

void MidiInit(CUnitController& c, CMidiReceiver& midi, CMidiReceiverListener& listener)
{
    midi.Init(&listener);
    c.midiClearKeys();
    MidiConnectTo(c, midi, c.Settings.MidiSourceID);
    midi.SetChannels(static_cast<unsigned>(c.Settings.MidiChannel));
    c.State.pMidiID = ~uint32_t{0}; // the source text differs from any real one: redrawn
}

void MidiExit(CUnitController& c, CMidiReceiver& midi)
{
    midi.Exit();
    c.midiClearKeys();
}

void MidiConnectTo(CUnitController& c, CMidiReceiver& midi, uint32_t sourceID)
{
    if (!midi.Inited())
        return; // without any MIDI system the saved choice is kept for the next start
    midi.SetConnection(static_cast<int>(sourceID));
    c.State.HasLastMidiPitchShift = false;
    c.State.HasLastMidiFormantShift = false;
    c.Settings.MidiSourceID = static_cast<uint32_t>(midi.m_connectedID);
    c.State.pMidiID = ~uint32_t{0};
}

void MidiSourceChange(CUnitController& c, CMidiReceiver& midi, std::weak_ptr<void> alive)
{
    const CMidiSourcePicker picker = midi.ConnectionSelectionController("Select Midi Source", true, true);
    CMenu menu;
    menu.title = picker.title;
    menu.anchor = "Midi_SourceChange";
    CUnitController* controller = &c;
    CMidiReceiver* receiver = &midi; // the controller's own: alive as long as it is
    for (const CMidiPickerChoice& choice : picker.choices) {
        CMenuAction action{choice.title, false, {}};
        if (!choice.cancel) {
            action.action = [controller, receiver, alive, result = choice.result] {
                if (alive.expired())
                    return;
                if (result == kMidiBluetooth) {
                    const CMidiNotice notice = MidiBluetoothNotice();
                    controller->Screen().Alert(notice.title, notice.message, {{"Ok", false, {}}});
                } else {
                    MidiConnectTo(*controller, *receiver, static_cast<uint32_t>(result));
                }
            };
        }
        menu.actions.push_back(std::move(action));
    }
    c.Screen().ShowMenu(menu);
}

void MidiSetupChanged(CUnitController& c, CMidiReceiver& midi)
{
    if (c.Settings.MidiSourceID == kNoneID)
        return;
    midi.SetConnection(static_cast<int>(c.Settings.MidiSourceID));
    if (midi.m_connectedID == kMidiNone) {
        c.Settings.MidiSourceID = kNoneID;
        c.Screen().DisplayText("DISCONNECTED", "MIDI", 10, 1.0);
    }
}

void MidiReceive(CUnitController& c, double hostSeconds, int count, const uint32_t* words)
{
    c.State.TimeLastMidiReceive = hostSeconds;
    ForwardMidiWordsToEngine(c.Engine, count, words);
}

} // namespace lw
