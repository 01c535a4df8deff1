/*
 * Turns a value equation into up to kMaxTerms pairs of an operator code and a number, then applies
 * them in order to an input. Set removes whitespace and upper-cases the text, so each run of
 * letters becomes an operator and the characters up to the next letter become its number.
 */
#include "view/CMathParse.h"

#include "sys/foundation/FourCC.h"

#include <cmath>
#include <cstdlib>

namespace lw {

void CMathParse::Set(const std::string& text)
{
    m_s = text;
    m_n = 0;
    std::string clean;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            clean += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string op, num;
    // One imaginary letter after the last character closes the last term.
    for (size_t i = 0; i <= clean.size(); ++i) {
        const bool end = i == clean.size();
        const char c = end ? 'A' : clean[i];
        const bool letter = c >= 'A' && c <= 'Z';
        if (!letter) {
            num += c;
            continue;
        }
        // A term closes when a letter follows a number, or at the end even with no number.
        // "M0.75S0.375" gives (M, 0.75) then (S, 0.375), and a trailing "INV" gives (INV, 0).
        // Letters right after letters extend the operator, so "MIN5" yields MIN rather than MI.
        if (!num.empty() || end) {
            if (m_n < kMaxTerms) {
                char* stop = nullptr;
                const float v = num.empty() ? 0.f : std::strtof(num.c_str(), &stop);
                m_action[static_cast<size_t>(m_n)] = FourCC(op);
                m_value[static_cast<size_t>(m_n)] = std::isnan(v) ? 0.f : v;
                ++m_n;
            }
            op.clear();
            num.clear();
        }
        op += c;
    }
}

float CMathParse::Act(float x) const
{
    static constexpr int32_t A = FourCC("A"), S = FourCC("S"), M = FourCC("M"), D = FourCC("D"),
                             MI = FourCC("MI"), MA = FourCC("MA"), F = FourCC("F"), C = FourCC("C"),
                             R = FourCC("R"), T = FourCC("T"), INV = FourCC("INV");
    for (int i = 0; i < m_n; ++i) {
        const float v = m_value[static_cast<size_t>(i)];
        const int32_t a = m_action[static_cast<size_t>(i)];
        // Each term replaces x, so order matters: with M0.75 S0.375, x=1 becomes 0.75 then 0.375.
        // T peaks at 1 where x equals v, e.g. v=0.5, x=0.8 gives 0.7.
        if (a == A) x = x + v;
        else if (a == S) x = x - v;
        else if (a == M) x = x * v;
        else if (a == D) x = x / v;
        else if (a == MI) x = std::min(x, v);
        else if (a == MA) x = std::max(x, v);
        else if (a == F) x = v * std::floor(x / v);
        else if (a == C) x = v * std::ceil(x / v);
        else if (a == R) x = v * std::round(x / v); // std::round: halves away from zero
        else if (a == T) x = std::max(1.f - std::fabs(x - v), 0.f);
        else if (a == INV) x = v - x;
    }
    return x;
}

} // namespace lw
