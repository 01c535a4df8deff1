/*
 * Builds the two date texts a tape record stores and splits a stored NAME|SORTDATE|SHOWDATE text
 * back into its three fields.
 */
#include "plugin/TapeRecords.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace lw {

std::pair<std::string, std::string> TapeDatesNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Keeps only the milliseconds within the current second and drops the last digit: a count
    // ending in 12345 gives 345, then 34, printed as ".34".
    const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    std::tm local {};
    localtime_r(&t, &local);
    char sort[40], show[40];
    std::strftime(sort, sizeof sort, "%Y-%m-%d %H:%M:%S", &local);
    // The hundredths are appended after the strftime text, so every sort text has the same width
    // and compares correctly as plain text.
    std::snprintf(sort + std::strlen(sort), sizeof sort - std::strlen(sort), ".%02d", static_cast<int>(hundredths));
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::snprintf(show, sizeof show, "%d %s %d - %02d:%02d:%02d", local.tm_mday, kMonths[local.tm_mon],
        local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return {sort, show};
}

TapeRecord ParseTapeRecord(const CPlist* record)
{
    TapeRecord r;
    const std::string* text = record ? record->AsString() : nullptr;
    // A null record, or one that is not a string, yields a record with all three fields empty.
    if (!text)
        return r;
    // Missing separators leave the later fields empty: "Demo|S" gives name "Demo", sortDate "S"
    // and an empty showDate, and a text with no '|' becomes all name.
    const size_t a = text->find('|');
    const size_t b = a == std::string::npos ? std::string::npos : text->find('|', a + 1);
    r.name = text->substr(0, a);
    if (a != std::string::npos)
        r.sortDate = text->substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    if (b != std::string::npos)
        r.showDate = text->substr(b + 1);
    return r;
}

} // namespace lw
