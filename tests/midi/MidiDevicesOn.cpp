// The MIDI tests stand where our app stands: this process opens the
// machine's MIDI devices, which no process does unless it asks.

#include "midi/CMidiReceiver.h"

namespace {

const bool kDevicesOn = (lw::CMidiReceiver::SetDevicesAllowed(true), true);

} // namespace
