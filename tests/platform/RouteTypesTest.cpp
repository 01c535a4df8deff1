// Port types: the route-kind code the unit draws for each, and the type a
// JACK port gets from the names jackd's drivers and PipeWire give it.

#include "platform/AudioRouteTypes.h"
#include "platform/CAudioRouteChooser.h"
#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>

using namespace lw;

// Unknown and empty type names fall back to "Plug".
TEST(RouteTypes, EachTypeHasItsRouteKind)
{
    const std::pair<const char*, const char*> cases[] = {
        {"HDMIOutput", "Plug"}, {"USBAudio", "Plug"}, {"CarAudio", "Plug"}, {"Virtual", "Plug"}, {"Thunderbolt", "Plug"},
        {"BluetoothA2DPOutput", "Blue"}, {"BluetoothHFP", "Blue"}, {"BluetoothLE", "Blue"}, {"AirPlay", "Airp"},
        {"LineIn", "Plug"}, {"LineOut", "Plug"}, {"Headphones", "Head"}, {"Speaker", "Spea"}, {"Receiver", "Spea"},
        {"MicrophoneBuiltIn", "Mic"}, {"MicrophoneWired", "Mic"}, {"Host", "Unit"}, {"Unit", "Unit"}, {"None", "None"},
        {"SomethingNew", "Plug"}, {"", "Plug"},
    };
    // Each failure message carries the type name that failed.
    for (const auto& [type, code] : cases)
        EXPECT_EQ(AudioRoute_iTypeFromsType(type), FourCC(code)) << type;
    // Pins the exact integer FourCC gives a three-letter code, so any change to its padding shows
    // here.
    EXPECT_EQ(AudioRoute_iTypeFromsType("MicrophoneBuiltIn"), 0x004d6963) << "three letters, zero high byte";
}

// The type depends on direction as well as names: the same chip alias reads as a microphone on
// capture and a speaker on playback.
TEST(RouteTypes, AJackPortsTypeComesFromItsNames)
{
    struct Case {
        const char* name;
        std::vector<std::string> aliases;
        bool capture;
        const char* type;
    };
    // Covers jackd aliases (driver prefix and card), PipeWire aliases carrying the node name, and
    // bare client names with no alias at all.
    const Case cases[] = {
        // jackd on the machine's own chip, and on its dummy driver.
        {"system:capture_1", {"alsa_pcm:hw:PCH:out1"}, true, "MicrophoneBuiltIn"},
        {"system:playback_1", {"alsa_pcm:hw:PCH:in1"}, false, "Speaker"},
        {"system:capture_1", {"dummy_pcm:dummy:out1"}, true, "Virtual"},
        {"system:capture_1", {"alsa_pcm:hw:0:out1"}, true, "LineIn"},
        {"system:playback_3", {"alsa_pcm:hw:0:in3"}, false, "LineOut"},
        // PipeWire's JACK: a client per device, the node's name as an alias.
        {"Built-in Audio Analog Stereo:capture_FL", {"alsa_input.pci-0000_00_1f.3.analog-stereo:capture_FL"}, true,
            "MicrophoneBuiltIn"},
        {"Built-in Audio Analog Stereo:playback_FL", {"alsa_output.pci-0000_00_1f.3.analog-stereo:playback_FL"}, false,
            "Speaker"},
        {"Built-in Audio Digital Stereo (HDMI):playback_FL", {"alsa_output.pci-0000_00_1f.3.hdmi-stereo:playback_FL"},
            false, "HDMIOutput"},
        {"Scarlett 2i2 USB:capture_FL", {"alsa_input.usb-Focusrite_Scarlett_2i2_USB-00.analog-stereo:capture_FL"}, true,
            "USBAudio"},
        {"WH-1000XM4:playback_FL", {"bluez_output.14_3F_A6_00_00_01.a2dp-sink:playback_FL"}, false, "BluetoothA2DPOutput"},
        {"WH-1000XM4:playback_MONO", {"bluez_output.14_3F_A6_00_00_01.headset-head-unit:playback_MONO"}, false,
            "BluetoothHFP"},
        {"WH-1000XM4:capture_MONO", {"bluez_input.14_3F_A6_00_00_01.headset-head-unit:capture_MONO"}, true,
            "BluetoothHFP"},
        {"Headphones:playback_FL", {}, false, "Headphones"},
        {"Analog Headset:capture_MONO", {}, true, "MicrophoneWired"},
        {"Line In:capture_1", {}, true, "LineIn"},
        {"ffado:capture_1", {}, true, "Firewire"},
    };
    // The port name identifies a failing case.
    for (const Case& c : cases)
        EXPECT_EQ(AudioPortType(c.name, c.aliases, c.capture), c.type) << c.name;
}

TEST(RouteTypes, RequestsAndRectanglesAreReadStrictly)
{
    // A fraction and a negative number both survive the text round trip unchanged.
    const CRouteRect r{12.5, -3, 44, 32};
    EXPECT_EQ(RouteRectText(r), "{{12.5, -3}, {44, 32}}");
    EXPECT_EQ(ParseRouteRect(RouteRectText(r)), r);
    // Outer spaces are trimmed and inner spaces are optional.
    EXPECT_EQ(ParseRouteRect(" {{1,2},{3,4}} "), (CRouteRect{1, 2, 3, 4}));
    // Refused: empty text, a missing number, trailing text, a non-number, NaN, a value overflowing
    // to infinity, and the flat four-number form.
    for (const char* bad : {"", "{{1, 2}, {3}}", "{{1, 2}, {3, 4}}x", "{{a, 2}, {3, 4}}", "{{1, 2}, {3, nan}}",
             "{{1e999, 2}, {3, 4}}", "{1, 2, 3, 4}"})
        EXPECT_FALSE(ParseRouteRect(bad)) << bad;

    // A request splits at its single bar into a type and the rectangle text, which stays unparsed.
    const auto request = ParseRouteRequest("I|{{1, 2}, {3, 4}}");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->type, "I");
    EXPECT_EQ(request->rect, "{{1, 2}, {3, 4}}");
    // Any number of bars other than one is refused, three in "|||".
    for (const char* bad : {"", "I", "I|a|b", "|||"})
        EXPECT_FALSE(ParseRouteRequest(bad)) << bad;
    // "|" splits into two empty parts, which still form a valid request.
    EXPECT_TRUE(ParseRouteRequest("|")) << "two empty parts are two parts";
}
