#pragma once
// Text helpers the libraries and the screen description share: trimming,
// splitting outside quotes, the "key:value, key" parameter strings, two-line
// display names, sorting by text, random names.
//
// [any thread]

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// Without white space and line ends at both ends.
std::string TrimWhiteSpace(std::string_view text);

// Split at separator, but not inside double quotes; quotes removed if asked;
// each part trimmed; empty parts dropped.
std::vector<std::string> TrimmedComponentsGroupedByQuotes(std::string_view text, char separator, bool removeQuotes);

// "Touch:Off, Max:1, W" -> Touch: Off, Max: 1, W: 1. Parts with more than one
// colon (outside quotes) are ignored; a later key replaces an earlier one.
std::map<std::string, std::string> MutableDictionaryFromString(std::string_view text);

// A name on two lines: at the first hyphen when asked and present, else at
// the blank nearest the middle (the first on a tie); both lines trimmed.
void SmartSplit(std::string_view text, std::string& first, std::string& second, bool useHyphen);

// The user's text as the name of a file in a folder we choose: "/" and NUL
// become "-", so it never names a path elsewhere; "", "." and ".." become
// fallback.
std::string SafeFileName(std::string_view text, std::string_view fallback);

// Text in capitals (ASCII letters; the names the libraries show).
std::string UpperCase(std::string_view text);
// What the user typed as a library item's name: in capitals, with "|"
// (which separates the parts of a stored record) as a blank.
std::string LibraryItemName(std::string_view typed);
// The permutation that sorts strings (plain byte comparison; equal strings
// keep their order).
std::vector<size_t> IndexFromStrings(const std::vector<std::string>& strings);

// count words drawn uniformly with repetition, joined by separator.
std::string RandomString(int count, const std::vector<std::string>& words, std::string_view separator,
    std::mt19937& rng);

} // namespace lw
