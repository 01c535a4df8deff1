/*
 * Maps port type names to the route-kind codes the display draws, and derives a JACK port's type
 * name from the words in its name and aliases. AudioPortType yields names that
 * AudioRoute_iTypeFromsType can turn into a code. Both functions test their rules in a fixed
 * order, and the first rule that matches wins.
 */
#include "platform/AudioRouteTypes.h"

#include "sys/foundation/FourCC.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace lw {

namespace {

// The comparison is exact and case-sensitive against each listed name; an empty list gives false.
bool OneOf(std::string_view type, std::initializer_list<std::string_view> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

int32_t AudioRoute_iTypeFromsType(std::string_view t)
{
    using namespace PortType;
    // Wired connections of every kind share one code. Names found in no list below also end as
    // 'Plug' through the fall-through at the end.
    if (OneOf(t, {HDMI, "CarAudio", USBAudio, DisplayPort, "AVB", FireWire, "PCI", Thunderbolt, Virtual}))
        return FourCC("Plug");
    if (OneOf(t, {BluetoothLE, BluetoothHFP, BluetoothA2DP}))
        return FourCC("Blue");
    if (t == "AirPlay")
        return FourCC("Airp");
    if (OneOf(t, {LineIn, LineOut}))
        return FourCC("Plug");
    if (t == Headphones)
        return FourCC("Head");
    if (OneOf(t, {"Receiver", BuiltInSpeaker}))
        return FourCC("Spea");
    if (OneOf(t, {BuiltInMic, HeadsetMic}))
        return FourCC("Mic");
    if (OneOf(t, {"Host", "Unit"}))
        return FourCC("Unit");
    if (t == "None")
        return FourCC("None");
    return FourCC("Plug");
}

std::string AudioPortType(std::string_view name, const std::vector<std::string>& aliases, bool capture)
{
    // Name and aliases are joined with newlines so one search covers them all. No searched word
    // contains a newline, so no match can span two names.
    std::string all(name);
    for (const std::string& alias : aliases)
        all += "\n" + alias;
    // Lowercasing lets the lowercase words below match driver names such as "HDA Intel" or
    // "hw:PCH".
    std::transform(all.begin(), all.end(), all.begin(), [](unsigned char c) { return std::tolower(c); });
    auto has = [&all](std::initializer_list<std::string_view> words) {
        return std::any_of(words.begin(), words.end(), [&all](std::string_view w) { return all.find(w) != std::string::npos; });
    };
    using namespace PortType;
    // Bluetooth is checked before USB and the rest, so its words win over any other word in the
    // same names. Every Bluetooth capture port is hands-free, but a playback port is hands-free
    // only when its names mention a headset profile. For example,
    // "bluez_sink.x.handsfree_head_unit" gives BluetoothHFP.
    if (has({"bluez", "bluetooth"}))
        return capture || has({"headset", "head-unit", "head_unit", "hfp", "hsp", "handsfree"}) ? BluetoothHFP : BluetoothA2DP;
    if (has({"hdmi"}))
        return HDMI;
    if (has({"displayport"}))
        return DisplayPort;
    if (has({"usb"}))
        return USBAudio;
    if (has({"firewire", "ffado"}))
        return FireWire;
    if (has({"thunderbolt"}))
        return Thunderbolt;
    if (has({"dummy", "loopback", "null", "virtual"}))
        return Virtual;
    // "headphone" counts only for playback and "headset" only for capture, so a headset's playback
    // port falls through to the later rules.
    if (!capture && has({"headphone"}))
        return Headphones;
    if (capture && has({"headset"}))
        return HeadsetMic;
    if (has({"line"}))
        return capture ? LineIn : LineOut;
    if (has({"hw:pch", "pci-", "built-in", "builtin", "hda intel", "analog"}))
        return capture ? BuiltInMic : BuiltInSpeaker;
    // Names that match no rule, including an empty name with no aliases, become a line jack.
    return capture ? LineIn : LineOut;
}

std::string AudioPortDevice(std::string_view name)
{
    // Without a colon, find gives npos and substr keeps the whole name. So "system:playback_1"
    // gives "system", and "system" also gives "system".
    return std::string(name.substr(0, name.find(':')));
}

} // namespace lw
