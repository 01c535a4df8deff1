#pragma once
// A one-pole DC blocker (corner about 3.5 Hz at 44.1 kHz): y = x - x[-1] +
// R y[-1]. Well below the lowest voice, so it shifts no audible phase; it
// only takes away a slowly moving offset. Render thread; no allocation.

namespace lw {

class CDcBlocker {
public:
    void Clean()
    {
        m_x1 = 0.0f;
        m_y1 = 0.0f;
    }
    // In place, n samples.
    void Act(float* x, int n)
    {
        float x1 = m_x1, y1 = m_y1;
        for (int i = 0; i < n; ++i) {
            const float y = x[i] - x1 + kPole * y1;
            x1 = x[i];
            y1 = y;
            x[i] = y;
        }
        m_x1 = x1;
        // A tail that has died away is let go before it turns denormal.
        m_y1 = y1 > -1e-20f && y1 < 1e-20f ? 0.0f : y1;
    }

    // after = before + (after - before) without its DC: what a stage
    // changed, less the offset the change carried. Where the stage changed
    // nothing (and no earlier change still rings) after stays bit-exact.
    void ActOnChange(const float* before, float* after, int n)
    {
        float x1 = m_x1, y1 = m_y1;
        for (int i = 0; i < n; ++i) {
            const float x = after[i] - before[i];
            const float y = x - x1 + kPole * y1;
            x1 = x;
            y1 = y;
            after[i] = before[i] + y;
        }
        m_x1 = x1;
        m_y1 = y1 > -1e-20f && y1 < 1e-20f ? 0.0f : y1;
    }

private:
    static constexpr float kPole = 0.9995f;
    float m_x1 = 0.0f, m_y1 = 0.0f;
};

} // namespace lw
