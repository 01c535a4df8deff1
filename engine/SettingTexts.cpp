/*
 * Turns a knob value into the text the host shows, by the law its setting row names; Plain gives
 * an empty string.
 */
#include "engine/SettingTexts.h"

#include "engine/ValueFunctions.h"
#include "engine/ValueTexts.h"

namespace lw {

std::string ValueTextOf(ValueText law, float v, float lo, float hi, bool wholeOctaves)
{
    switch (law.law) {
    case ValueTextLaw::Plain: return "";
    case ValueTextLaw::Percent: return strpercent(v);
    case ValueTextLaw::ClipFlat: return ClipFlatText(v);
    case ValueTextLaw::Skew: return strpercent(LeftRightKnob(v));
    case ValueTextLaw::SynthesisMix: return SynthesisMixText(v);
    case ValueTextLaw::StroboSlew: return StroboSlewText(v);
    // The value is measured from the centre of its range: with a range of 0 to 24, a value of 15
    // passes 3, along with law.span.
    case ValueTextLaw::Semitones: return DV_String(v - (lo + hi) / 2, static_cast<int>(law.span));
    // Under pitch correction the shift moves in whole octaves.
    case ValueTextLaw::Octaves: return DV_String(wholeOctaves ? static_cast<float>(nearest(v)) : v, 12);
    // The value is scaled by the law's span and then rounded to a whole number of decibels.
    case ValueTextLaw::Decibels: return strip(nearest(static_cast<double>(law.span) * v), "dB");
    case ValueTextLaw::Level: return strdb(v, law.span);
    case ValueTextLaw::Hertz: return strf(law.span * v, "Hz");
    case ValueTextLaw::Seconds: return strf(law.span * v, "sec");
    // The delay knob's law: 1.99 v^2 + 0.01 seconds.
    case ValueTextLaw::DelaySeconds: return strf2(1.99f * v * v + 0.01f, "sec");
    }
    return "";
}

} // namespace lw
