#pragma once
// Identifiers and hashes: the hexadecimal forms the libraries store, the
// random 128-bit IDs of presets, samples and tapes, the stable 32-bit hash
// that turns a name (a MIDI source's, say) into a non-zero ID, and the text
// form of parameter addresses (the codes' own are FourCCString and FourCCText).
//
// [any thread] except RandomID_Hex128, which the main thread calls (it is
// safe anywhere, but IDs are made where the libraries change).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lw {

// Upper-case hexadecimal, most significant digit first: 1, 2, 8 and 16 digits.
std::string Hex4(uint8_t v);
std::string Hex8(uint8_t v);
std::string Hex32(uint32_t v);
std::string Hex64(uint64_t v);

// 32 upper-case hexadecimal digits from the system's random source.
std::string RandomID_Hex128();

// An ID as the libraries make them (32 upper-case hexadecimal digits). IDs
// that arrive from outside (a host's state, a preset file, a message) name
// files in the library folder, so anything else is refused before it does.
bool IsLibraryID(std::string_view id);

// A stable, never-zero hash: 0 and 1 both come out as 1, so 0 can mean "none".
uint32_t DataHash32(std::span<const uint8_t> data);
uint32_t StringHash32(std::string_view text);


// A parameter address as its eight-character identifier, least significant
// byte first, bytes outside 33 ... 127 as blanks.
std::string S8(uint64_t address);

} // namespace lw
