/*
 * Finds the listed name closest to a misspelt one, using a case-blind Levenshtein distance with a
 * cut-off that grows with the name's length.
 */
#include "engine/NearestName.h"

#include <algorithm>
#include <cctype>

namespace lw {

namespace {

size_t EditDistance(std::string_view a, std::string_view b)
{
    // A single-row Levenshtein distance: row holds the previous row's costs, and diagonal keeps
    // the cell above and to the left from before it was overwritten.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

} // namespace

std::string NearestName(std::string_view name, const std::vector<std::string>& names)
{
    std::string best;
    // The cut-off is strict: a 12-letter name allows max(3, 4) = 4 edits, so a distance of 4
    // passes and 5 does not. The strict less-than also keeps the first of several equal
    // candidates.
    size_t bestDistance = std::max<size_t>(3, name.size() / 3) + 1;
    for (const std::string& candidate : names) {
        const size_t d = EditDistance(name, candidate);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

} // namespace lw
