"""The screen's controls, drawn the same way everywhere: light from above, a
soft shadow below raised parts, the value shown on every control."""

import math

from svgkit import ACCENT, EDGE, PANEL, RAISED, RAISED_HI, TEXT, TEXT2


def shadow(svg, x, y, w, h, rx):
    svg.rect(x, y + 2, w, h, "#000000", rx=rx, opacity=0.35)
    svg.rect(x - 1, y + 1, w + 2, h + 2, "#000000", rx=rx + 1, opacity=0.12)


def raised(svg, x, y, w, h, rx=8, fill=None, shade=True):
    if shade:
        shadow(svg, x, y, w, h, rx)
    grad = fill or svg.linear([(0, RAISED_HI, 1), (1, RAISED, 1)])
    svg.rect(x, y, w, h, grad, rx=rx, stroke="#383E48", sw=1)
    # The top highlight.
    svg.path("M%g %g H%g" % (x + rx, y + 1.5, x + w - rx), stroke="#FFFFFF", sw=1, opacity=0.10)


def panel(svg, x, y, w, h, rx=12):
    svg.rect(x + 0.5, y + 0.5, w - 1, h - 1, PANEL, rx=rx, stroke=EDGE, sw=1)


def button(svg, name, x, y, w, h, label="", params="Class:CButton", lamp=None, lit=None, size=11, icon=None,
           children=None, inset=0, states=None):
    """A raised button with an upper-case label; lamp: a toggle's lamp in that
    colour (unlit); lit: a button that always looks selected, in that colour;
    states: [(name, colour or None, label)], one layer per state the button
    shows, lit in that colour (None: unlit) over the unlit button, which
    shows alone in any other state; inset: the body drawn that far inside
    the frame, which a finger still hits (a dense row keeps its gaps and a
    touch size of its own)."""
    frame = (x, y, w, h)
    svg.open(name, params, frame=frame)
    x, y, w, h = x + inset, y + inset, w - 2 * inset, h - 2 * inset
    face(svg, x, y, w, h, label, lit=lit, lamp=lamp, size=size, icon=icon)
    for state, colour, text in states or []:
        # Each state's layer is a whole button of its own.
        svg.open(state, "", frame=frame)
        face(svg, x, y, w, h, text, lit=colour, size=size, icon=icon, shade=False)
        svg.close()
    if children:
        children()
    svg.close()


def face(svg, x, y, w, h, label, lit=None, lamp=None, size=11, icon=None, shade=True):
    """A button's body and label, lit in the colour given or unlit; shade:
    with its shadow (a layer over the button has it already)."""
    # The body is opaque, lit or not: a state's layer covers the button
    # under it, whose label may be another.
    raised(svg, x, y, w, h, shade=shade)
    if lit:
        svg.rect(x, y, w, h, svg.linear([(0, lit, 0.24), (1, lit, 0.10)]), rx=8)
        svg.rect(x + 8, y + h - 4, w - 16, 2, lit, rx=1)
    tx = x + w / 2
    if lamp:
        svg.circle(x + 12, y + h / 2, 3.5, "#0E1013", stroke=lamp, sw=1.2, opacity=0.9)
        tx = x + 12 + (w - 12) / 2
    if icon:
        icon(svg, x + w / 2, y + h / 2)
    elif label:
        svg.text(tx, y + h / 2 + size * 0.36, label.upper(), size=size, fill=TEXT)


def knob(svg, name, cx, cy, color, r=28, bipolar=False, label=None, label_svg=None, lo=0, hi=1):
    """A rotary dial over the range lo ... hi (its setting's): a ring of the
    range around a raised body, and a pointer in the voice's colour that
    turns through three quarters of a turn, at the top centre halfway."""
    m = 10
    frame = (cx - r - m, cy - r - m, 2 * (r + m), 2 * (r + m))
    params = "Class:CRotaryDial,Touch:Circular"
    if (lo, hi) != (0, 1):
        params += ",Min:%.9g,Max:%.9g" % (lo, hi)
    if bipolar:
        params += ",Bipolar:1"
    svg.open(name, params, frame=frame)
    rr = r + 6
    a0, a1 = math.radians(135), math.radians(405)

    def arc(ra, b0, b1):
        x0, y0 = cx + ra * math.cos(b0), cy + ra * math.sin(b0)
        x1, y1 = cx + ra * math.cos(b1), cy + ra * math.sin(b1)
        large = 1 if (b1 - b0) > math.pi else 0
        return "M%.2f %.2f A%g %g 0 %d 1 %.2f %.2f" % (x0, y0, ra, ra, large, x1, y1)

    svg.path(arc(rr, a0, a1), stroke="#0C0E11", sw=5)
    svg.path(arc(rr, a0, a1), stroke=EDGE, sw=3)
    if bipolar:
        svg.path("M%g %g V%g" % (cx, cy - rr - 3, cy - rr + 3), stroke=TEXT2, sw=1.5)
    svg.circle(cx, cy + 2, r, "#000000", opacity=0.4)
    svg.circle(cx, cy, r, svg.radial([(0, "#3A404A", 1), (1, "#1E2227", 1)], cx=0.5, cy=0.3, r=0.75),
               stroke="#434A55", sw=1)
    svg.circle(cx, cy, r - 6, svg.linear([(0, "#2E333B", 1), (1, "#23272D", 1)]))
    svg.path(arc(r - 1, math.radians(200), math.radians(340)), stroke="#FFFFFF", sw=1, opacity=0.12)
    # The pointer turns with the value, lo at -135 degrees, hi at +135.
    turn = "M0.75 S0.375" if (lo, hi) == (0, 1) else "S%.9g M%.9g S0.375" % (lo, 0.75 / (hi - lo))
    svg.open("Pointer", "Value:Rotation#" + turn, frame=frame)
    svg.path("M%g %g V%g" % (cx, cy - r + 5, cy - r + 15), stroke=color, sw=3.5)
    svg.circle(cx, cy - rr, 2.5, color)
    svg.close()
    svg.close()
    if label:
        (label_svg or svg).text(cx, cy + r + m + 14, label.upper(), size=10)


def slider(svg, name, x, y, w, h, color):
    """A vertical slider: a track with its filled part, and a cap to grab."""
    svg.open(name, "Class:CSlider", frame=(x, y, w, h))
    cx = x + w / 2
    t0, t1 = y + 20, y + h - 20
    svg.rect(cx - 3, t0 - 4, 6, t1 - t0 + 8, "#0C0E11", rx=3, stroke=EDGE, sw=1)
    svg.path("M%g %g H%g" % (cx - 9, (t0 + t1) / 2, cx + 9), stroke=TEXT2, sw=1, opacity=0.6)
    svg.open("Fill", "Value:Top", frame=(cx - 2, t0, 4, t1 - t0))
    svg.rect(cx - 2, t0, 4, t1 - t0, svg.linear([(0, color, 1), (1, color, 0.45)]), rx=2)
    svg.close()
    svg.layer("Max", "", frame=(cx - 4, t0 - 4, 8, 8))
    svg.layer("Min", "", frame=(cx - 4, t1 - 4, 8, 8))
    ky = (t0 + t1) / 2 - 20
    svg.open("Knob", "", frame=(x, ky, w, 40))
    # The cap keeps clear of its neighbours in a dense row.
    cw = min(32, w - 8)
    raised(svg, cx - cw / 2, ky + 13, cw, 14, rx=4)
    svg.path("M%g %g H%g" % (cx - min(10, cw / 2 - 4), ky + 20, cx + min(10, cw / 2 - 4)), stroke=color, sw=2)
    svg.close()
    svg.close()


def meter(svg, name, x, y, w, h):
    """A level meter: its lit segments uncover from the bottom with the level;
    the unlit segments are drawn behind it by the panel."""
    svg.open(name, "Value:Top", frame=(x, y, w, h))
    segs = (h + 2) // 6
    for i in range(segs):
        sy = y + h - (i + 1) * 6 + 2
        f = i / max(segs - 1, 1)
        col = "#5BE37D" if f < 0.7 else ("#FFB547" if f < 0.9 else "#FF4B3E")
        svg.rect(x, sy, w, 4, col, rx=1)
    svg.close()


def meter_bed(svg, x, y, w, h):
    segs = (h + 2) // 6
    for i in range(segs):
        svg.rect(x, y + h - (i + 1) * 6 + 2, w, 4, "#23272D", rx=1)


def text_field(svg, name, x, y, w, h, text="", align="C", font="LWF-Regular", color="0.91 0.92 0.93"):
    """A CText: drawn at run time, capital letters as tall as the layer."""
    params = 'Class:CText,Align:%s,Font:%s,Color:%s' % (align, font, color)
    if text:
        params += ',Text:"%s"' % text
    svg.layer(name, params, frame=(x, y, w, h))


def icon_play(svg, cx, cy):
    svg.path("M%g %g L%g %g L%g %g Z" % (cx - 6, cy - 8, cx + 8, cy, cx - 6, cy + 8), fill=TEXT)


def icon_pause(svg, cx, cy):
    svg.rect(cx - 7, cy - 8, 5, 16, TEXT, rx=1)
    svg.rect(cx + 2, cy - 8, 5, 16, TEXT, rx=1)


def icon_stop(svg, cx, cy):
    svg.rect(cx - 7, cy - 7, 14, 14, TEXT, rx=2)


def icon_record(svg, cx, cy):
    svg.circle(cx, cy, 8, "#FF6F63")


def icon_repeat(svg, cx, cy):
    svg.path("M%g %g A8 8 0 1 1 %g %g" % (cx - 8, cy, cx - 2, cy + 7.6), stroke=TEXT, sw=2)
    svg.path("M%g %g L%g %g L%g %g Z" % (cx - 12, cy - 2, cx - 4, cy - 2, cx - 8, cy + 4), fill=TEXT)


def icon_more(svg, cx, cy):
    for dx in (-7, 0, 7):
        svg.circle(cx + dx, cy, 2.2, TEXT)


def icon_plus(svg, cx, cy):
    svg.path("M%g %g H%g M%g %g V%g" % (cx - 8, cy, cx + 8, cx, cy - 8, cy + 8), stroke=TEXT, sw=2.5)


def icon_minus(svg, cx, cy):
    svg.path("M%g %g H%g" % (cx - 8, cy, cx + 8), stroke=TEXT, sw=2.5)


def icon_star(svg, cx, cy, fill=TEXT):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = 8 if i % 2 == 0 else 3.6
        pts.append("%.2f %.2f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
    svg.path("M" + " L".join(pts) + " Z", fill=fill)


def icon_speaker(svg, cx, cy):
    svg.path("M%g %g H%g L%g %g V%g L%g %g H%g Z" % (cx - 9, cy - 4, cx - 5, cx + 1, cy - 9, cy + 9, cx - 5, cy + 4,
                                                  cx - 9), fill=TEXT)
    svg.path("M%g %g A7 7 0 0 1 %g %g" % (cx + 4, cy - 5, cx + 4, cy + 5), stroke=TEXT, sw=1.6)


def icon_mic(svg, cx, cy):
    svg.rect(cx - 4, cy - 10, 8, 13, TEXT, rx=4)
    svg.path("M%g %g A7 7 0 0 0 %g %g M%g %g V%g" % (cx - 7, cy, cx + 7, cy, cx, cy + 7, cy + 10), stroke=TEXT,
             sw=1.6)


def icon_export(svg, cx, cy):
    svg.path("M%g %g V%g M%g %g L%g %g L%g %g M%g %g V%g H%g V%g" % (
        cx, cy + 3, cy - 9, cx - 5, cy - 4, cx, cy - 9, cx + 5, cy - 4, cx - 8, cy + 1, cy + 8, cx + 8, cy + 1),
        stroke=TEXT, sw=1.8)


def icon_pencil(svg, cx, cy):
    svg.path("M%g %g L%g %g L%g %g L%g %g Z" % (cx - 7, cy + 7, cx - 6, cy + 2, cx + 4, cy - 8, cx + 7, cy - 5),
             fill=TEXT)
