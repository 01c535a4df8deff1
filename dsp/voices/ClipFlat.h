#pragma once
// The designer's clip/flat shaping of one component, for a knob q in -1 ... 1
// and a hardness h: a positive knob clips the wave against +-Top and
// renormalises it to +-1; a negative knob cuts a dead band of width Flat
// around zero and rescales the rest. A centred knob leaves the wave alone.

namespace lw {

struct ClipFlat {
    float top = 1;
    float flat = 0;
    bool shapes = false;

    static ClipFlat Make(float q, float hardness);

    float Apply(float v) const
    {
        if (!shapes)
            return v;
        const float o = v / top;
        float w;
        if (o >= 0) {
            w = (o < 1 ? o : 1) - flat;
            // The sign survives inside the dead band, so the product mix
            // still counts the wave's sign changes.
            if (w <= 0)
                w = 1e-20f;
        } else {
            w = (o > -1 ? o : -1) + flat;
            if (w >= 0)
                w = -1e-20f;
        }
        return w / (1 - flat);
    }
};

} // namespace lw
