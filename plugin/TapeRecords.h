#pragma once
// The tape records: one text per tape, NAME|SORTDATE|SHOWDATE, and the
// format every tape file has.
//
// [main thread]

#include "sys/foundation/CPlist.h"

#include <string>
#include <utility>

namespace lw {

constexpr int kTapeRate = 44100;
constexpr int kTapeChannels = 2;

// The record's two dates of now: one that sorts as text
// ("2024-01-01 10:20:30.05"), one to show ("1 JAN 2024 - 10:20:30").
std::pair<std::string, std::string> TapeDatesNow();

struct TapeRecord {
    std::string name, sortDate, showDate;
};
TapeRecord ParseTapeRecord(const CPlist* record);

} // namespace lw
