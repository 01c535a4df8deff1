#pragma once
// A value equation: a short chain of operator-and-number terms
// ("M0.75 S0.375") that maps a view's visual value onto the property its
// "Value" parameter names. Parsing keeps at most 20 terms; an empty
// equation maps every input to itself. Main thread (plain value).

#include <array>
#include <cstdint>
#include <string>

namespace lw {

class CMathParse {
public:
    static constexpr int kMaxTerms = 20;

    // Parses text and replaces the terms.
    void Set(const std::string& text);
    // Applies the terms in order to x.
    float Act(float x) const;

    const std::string& Text() const { return m_s; }
    int Terms() const { return m_n; }
    int32_t Action(int i) const { return m_action[static_cast<size_t>(i)]; }
    float Operand(int i) const { return m_value[static_cast<size_t>(i)]; }

private:
    std::string m_s;
    int m_n = 0;
    std::array<int32_t, kMaxTerms> m_action{};
    std::array<float, kMaxTerms> m_value{};
};

} // namespace lw
