#pragma once
// The controller's side of the unit's own MIDI input: starting and stopping
// the receiver, connecting the saved source, what happens when sources come
// and go, the source picker, and the words that reach the engine. The
// controller holds the receiver and is its listener; its MIDI operations
// call these with itself and its receiver.

#include <cstdint>
#include <memory>

namespace lw {

class CUnitController;
class CMidiReceiver;
class CMidiReceiverListener;

// [main thread] midiInit: the receiver started with listener (the
// controller), the MIDI keys cleared, the saved MidiSourceID connected (a
// source that is not there turns the setting into None), the channel filter
// from MidiChannel, and the MIDI source text redrawn.
void MidiInit(CUnitController& c, CMidiReceiver& midi, CMidiReceiverListener& listener);
// [main thread] midiExit: the receiver stopped, the MIDI keys cleared.
void MidiExit(CUnitController& c, CMidiReceiver& midi);
// [main thread] midiConnectTo: connects the source with this ID (or All, or
// None) when the receiver runs, forgets the pitch-bend and formant
// references, saves what it got in MidiSourceID (None when the source was
// not found) and redraws the MIDI source text.
void MidiConnectTo(CUnitController& c, CMidiReceiver& midi, uint32_t sourceID);
// [main thread] midiSourceChange: the picker "Select Midi Source" with None
// and the Bluetooth notice offered; a choice connects it. Its actions do
// nothing once alive has expired.
void MidiSourceChange(CUnitController& c, CMidiReceiver& midi, std::weak_ptr<void> alive);
// [main thread] The receiver's setup-changed notice: the saved source is
// connected again; when it is gone, the setting becomes None and the screen
// says "DISCONNECTED" over "MIDI". Plugging it back in does not reconnect.
void MidiSetupChanged(CUnitController& c, CMidiReceiver& midi);
// [MIDI thread] The receiver's words: each to the engine with the source
// 'core'; the time of the last MIDI input for the screen's lamp.
void MidiReceive(CUnitController& c, double hostSeconds, int count, const uint32_t* words);

} // namespace lw
