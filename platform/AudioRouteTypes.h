#pragma once
// Audio port types: the names the unit's route display and its feedback rule
// understand ("MicrophoneBuiltIn", "Speaker", "Headphones", "USBAudio", ...),
// the short route-kind code the display draws for each, and how a JACK port
// gets its type from its names.
//
// [any thread] Pure functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

namespace PortType {
inline constexpr const char* BuiltInMic = "MicrophoneBuiltIn";
inline constexpr const char* HeadsetMic = "MicrophoneWired";
inline constexpr const char* BuiltInSpeaker = "Speaker";
inline constexpr const char* Headphones = "Headphones";
inline constexpr const char* LineIn = "LineIn";
inline constexpr const char* LineOut = "LineOut";
inline constexpr const char* HDMI = "HDMIOutput";
inline constexpr const char* DisplayPort = "DisplayPort";
inline constexpr const char* USBAudio = "USBAudio";
inline constexpr const char* FireWire = "Firewire";
inline constexpr const char* Thunderbolt = "Thunderbolt";
inline constexpr const char* Virtual = "Virtual";
inline constexpr const char* BluetoothA2DP = "BluetoothA2DPOutput";
inline constexpr const char* BluetoothHFP = "BluetoothHFP";
inline constexpr const char* BluetoothLE = "BluetoothLE";
} // namespace PortType

// 'Plug', 'Blue', 'Airp', 'Head', 'Spea', 'Mic', 'Unit' or 'None'; anything
// unknown is 'Plug'.
int32_t AudioRoute_iTypeFromsType(std::string_view type);

// A physical JACK port's type from its name and aliases (capture: sound comes
// in). Only the words the drivers put into the names count:
//   "bluez"/"bluetooth": Bluetooth, hands-free when the profile says headset
//     ("headset", "head-unit", "hfp", "hsp", "handsfree") and for every
//     capture, else A2DP;
//   "hdmi", "displayport"; "usb"; "firewire"/"ffado"; "thunderbolt";
//   "dummy", "loopback", "null", "virtual": a virtual device;
//   "headphone" (output), "headset" (capture), "line": those jacks;
//   the machine's own sound chip ("hw:PCH", "pci-", "Built-in", "HDA Intel",
//   "analog"): the built-in microphone and the built-in speaker;
//   nothing of these: a line input or output.
// The order is that of the list: a USB headset is USB audio, the HDMI output
// of the built-in chip is HDMI.
std::string AudioPortType(std::string_view name, const std::vector<std::string>& aliases, bool capture);

// The device a port belongs to: the part of its name before the colon.
std::string AudioPortDevice(std::string_view name);

} // namespace lw
