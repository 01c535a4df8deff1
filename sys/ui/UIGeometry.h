#pragma once
// Points, sizes, rectangles and affine transforms of the view tree, in points
// (a point is `scale` pixels on the screen). y grows downwards, as in the
// platform the design was drawn for. Plain values; any thread.

#include <algorithm>
#include <cmath>

namespace lw::ui {

struct CGPoint {
    double x = 0, y = 0;
};

struct CGSize {
    double width = 0, height = 0;
};

struct CGRect {
    double x = 0, y = 0, width = 0, height = 0;

    double MinX() const { return x; }
    double MinY() const { return y; }
    double MaxX() const { return x + width; }
    double MaxY() const { return y + height; }
    double MidX() const { return x + width / 2; }
    double MidY() const { return y + height / 2; }
    bool IsEmpty() const { return !(width > 0) || !(height > 0); }
    bool Contains(CGPoint p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool Intersects(const CGRect& o) const
    {
        return !IsEmpty() && !o.IsEmpty() && x < o.MaxX() && o.x < MaxX() && y < o.MaxY() && o.y < MaxY();
    }
    CGRect Intersection(const CGRect& o) const
    {
        const double x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const double x1 = std::min(MaxX(), o.MaxX()), y1 = std::min(MaxY(), o.MaxY());
        if (x1 <= x0 || y1 <= y0)
            return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    CGRect Union(const CGRect& o) const
    {
        if (IsEmpty())
            return o;
        if (o.IsEmpty())
            return *this;
        const double x0 = std::min(x, o.x), y0 = std::min(y, o.y);
        return {x0, y0, std::max(MaxX(), o.MaxX()) - x0, std::max(MaxY(), o.MaxY()) - y0};
    }
    CGRect Inset(double d) const { return {x + d, y + d, width - 2 * d, height - 2 * d}; }
    bool operator==(const CGRect&) const = default;
};

// x' = a x + c y + tx, y' = b x + d y + ty (the platform's layout of the six numbers).
struct CGAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static CGAffineTransform Identity() { return {}; }
    static CGAffineTransform Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static CGAffineTransform Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static CGAffineTransform Rotation(double radians)
    {
        const double c = std::cos(radians), s = std::sin(radians);
        return {c, s, -s, c, 0, 0};
    }
    bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // First this, then t.
    CGAffineTransform Concat(const CGAffineTransform& t) const
    {
        return {a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d,
                tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    CGPoint Apply(CGPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The inverse; the identity when the transform is singular.
    CGAffineTransform Invert() const
    {
        const double det = a * d - b * c;
        if (std::fabs(det) < 1e-12)
            return {};
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    // The bounding box of a transformed rectangle.
    CGRect ApplyToRect(const CGRect& r) const
    {
        const CGPoint p[4] = {Apply({r.x, r.y}), Apply({r.MaxX(), r.y}), Apply({r.x, r.MaxY()}),
                              Apply({r.MaxX(), r.MaxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const CGPoint& q : p) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    bool operator==(const CGAffineTransform&) const = default;
};

// An RGBA colour, straight alpha, components 0 ... 1.
struct UIColor {
    double r = 0, g = 0, b = 0, a = 0;
    bool IsClear() const { return a <= 0; }
    bool operator==(const UIColor&) const = default;
};

} // namespace lw::ui
