#!/usr/bin/python3
"""Writes the screen's drawings, assets/screen/large.svg and compact.svg.

    /usr/bin/python3 assets/screen/make_screen.py [large|compact]...

The layer names are the contract with the screen's code (screen/CLW_Gfx.cpp
looks them up; a test checks both drawings hold every one of them). The look
is ours: see the palette in svgkit.py. Keep to the 8-point grid and to
touch controls of at least 40 x 40 points in the large layout and 32 x 32 in
the compact one.
"""

import math
import os
import sys

from svgkit import ACCENT, BG, LENS_FONT, PANEL, TEXT, Svg
import widgets as w
from bottom_panels import controls, info_panel, keyboard, registers, scale_panel
from top_panels import top_panels
from widgets import button, knob, text_field

HERE = os.path.dirname(os.path.abspath(__file__))
VOICE = ACCENT["robot"]  # the colour of the start preset's voice
# The dials whose settings do not run 0 ... 1: the pitch shift in octaves,
# the scale's key in twelfths up to B.
RANGES = {"Pitch Shift": {"lo": -3, "hi": 3}, "Scale Shift": {"lo": 0, "hi": 0.91666669}}


class Layout:
    """Sizes of one layout (points)."""

    def __init__(self, kind):
        self.kind = kind
        if kind == "large":
            self.W, self.H = 1280, 800
            self.top_h = 272
            self.bot_y, self.panel_h, self.ctrl_h = 576, 168, 56
            self.side_w = 96
            self.keys = (-12, 24)
        else:
            self.W, self.H = 800, 504
            self.top_h = 176
            self.bot_y, self.panel_h, self.ctrl_h = 368, 96, 40
            self.side_w = 72
            self.keys = (-12, 12)


def lens(s, L):
    """The lens: a round display behind glass, with the eye and two lines."""
    big = L.kind == "large"
    cx = L.W / 2
    top_band = L.top_h
    cy = (L.top_h + L.bot_y) / 2
    R = 120 if big else 72
    s.open("Lens Body", "", frame=(cx - R - 16, cy - R - 16, 2 * R + 32, 2 * R + 32))
    s.circle(cx, cy + 4, R + 12, "#000000", opacity=0.5)
    s.circle(cx, cy, R + 12, s.linear([(0, "#4A515C", 1), (0.5, "#22262C", 1), (1, "#121417", 1)]))
    s.circle(cx, cy, R + 6, s.linear([(0, "#0C0E11", 1), (1, "#2A2F37", 1)]))
    s.circle(cx, cy, R, s.radial([(0, "#141A22", 1), (0.7, "#0A0D12", 1), (1, "#050608", 1)], cy=0.45))
    # A faint scale ring inside the glass.
    for i in range(60):
        a = i * math.pi / 30
        r0 = R - (10 if i % 5 == 0 else 6)
        s.path("M%.2f %.2f L%.2f %.2f" % (cx + r0 * math.cos(a), cy + r0 * math.sin(a), cx + (R - 3) * math.cos(a),
                                        cy + (R - 3) * math.sin(a)), stroke="#FFFFFF", sw=1,
               opacity=0.10 if i % 5 else 0.18)
    s.close()
    er = R * 0.58
    ey = cy - R * 0.04
    s.open("Lens Eye Glow", "", frame=(cx - er, ey - er, 2 * er, 2 * er))
    s.circle(cx, ey, er, s.radial([(0, VOICE, 0.55), (0.45, VOICE, 0.22), (1, VOICE, 0)]))
    s.close()
    cr = R * 0.30
    s.open("Lens Eye Circle", "", frame=(cx - cr - 4, ey - cr - 4, 2 * cr + 8, 2 * cr + 8))
    s.circle(cx, ey, cr, "none", stroke=VOICE, sw=2.5, opacity=0.9)
    s.circle(cx, ey, cr - 5, "none", stroke=VOICE, sw=1, opacity=0.45)
    s.close()
    ir = R * 0.16
    s.open("Lens Eye Iris", "", frame=(cx - ir, ey - ir, 2 * ir, 2 * ir))
    s.circle(cx, ey, ir, s.radial([(0, "#FFFFFF", 1), (0.25, "#FFE2DC", 1), (0.55, VOICE, 1), (1, VOICE, 0.0)]))
    s.close()
    for k, (dx, dy, sz) in enumerate([(-0.42, -0.30, 7), (0.46, -0.14, 5), (0.30, 0.34, 6)]):
        sx, sy = cx + dx * R * 0.9, ey + dy * R * 0.9
        s.open("Lens Eye Star %d" % (k + 1), "", frame=(sx - sz - 2, sy - sz - 2, 2 * sz + 4, 2 * sz + 4))
        d = "M%g %g Q%g %g %g %g Q%g %g %g %g Q%g %g %g %g Q%g %g %g %g Z" % (
            sx, sy - sz, sx, sy, sx + sz, sy, sx, sy, sx, sy + sz, sx, sy, sx - sz, sy, sx, sy, sx, sy - sz)
        s.path(d, fill=VOICE)
        s.circle(sx, sy, sz * 0.25, "#FFFFFF")
        s.close()
    ly = cy - R * 0.80
    s.open("Lens Logo", "", frame=(cx - 48, ly - 8, 96, 12))
    s.text(cx, ly + 2, "LARKWELL", size=9 if big else 7, font=LENS_FONT, fill="#8A929C", spacing=3, weight=700)
    s.close()
    # The value line is what a turning hand reads: the largest text on the
    # screen, above the eye; the title line below it is smaller.
    th = 24 if big else 18
    text_field(s, "Lens Text Top", cx - R * 0.72, cy - R * 0.68, R * 1.44, th, font="LWF-Bold",
               color="0.91 0.92 0.93")
    bh = 14 if big else 10
    text_field(s, "Lens Text Bottom", cx - R * 0.8, cy + R * 0.48, R * 1.6, bh, font="LWF-Bold",
               color="0.91 0.92 0.93")
    s.open("Lens Reflection", "", frame=(cx - R, cy - R, 2 * R, 2 * R))
    d = "M%g %g A%g %g 0 0 1 %g %g A%g %g 0 0 0 %g %g Z" % (
        cx - R * 0.86, cy - R * 0.22, R - 4, R - 4, cx + R * 0.62, cy - R * 0.66, R * 1.25, R * 1.25,
        cx - R * 0.86, cy - R * 0.22)
    s.path(d, fill=s.linear([(0, "#FFFFFF", 0.16), (1, "#FFFFFF", 0.0)], x1=0, y1=0, x2=0.4, y2=1))
    s.close()


def middle(s, L):
    big = L.kind == "large"
    c = VOICE
    if big:
        ya, yb, yc = 288, 384, 496
        left = [64, 160, 256, 352, 448]
        right = [844, 964, 1084, 1204]
        # Voice menu.
        for i, (n, t, col) in enumerate([("Natural", "Natural", "natural"), ("Robot", "Robot", "robot"),
                                          ("Breath", "Breath", "breath"), ("Designer", "Designer", "designer")]):
            button(s, n, 16 + i * 120, ya, 112, 40, t, lamp=None if col == "robot" else ACCENT[col],
                   states=[("On", ACCENT[col], t)] if col == "robot" else None)
        # Source and transport.
        button(s, "Live", 784, ya, 72, 40, "Live", states=[("On", ACCENT["test"], "Live")])
        button(s, "Sampler", 864, ya, 96, 40, "Sampler", lamp=ACCENT["breath"])
        button(s, "Pause", 976, ya, 40, 40, icon=w.icon_pause)
        button(s, "Repeat", 1024, ya, 40, 40, icon=w.icon_repeat)
        s.open("Transport", "", frame=(1072, ya, 136, 40))
        for k, (name, icon) in enumerate((("Play", w.icon_play), ("Pause", w.icon_pause), ("Stop", w.icon_stop))):
            button(s, name, 1072 + 48 * k, ya, 40, 40, icon=icon)
        s.close()
        button(s, "Record", 1216, ya, 48, 40, icon=w.icon_record)
        kr = 28
        row_b = [("Pitch Shift", "Pitch", True), ("Formant Shift", "Formant", True), ("Scale Shift", "Scale", False),
                 ("Vocoder Mix", "Vocoder", False), ("Mic Thru", "Mic Thru", False)]
        row_c = [("Auto Gain", "Auto Gain", False), ("Auto Clip", "Clip", False), ("Auto Pan", "Pan", False),
                 ("Strobo Slew", "Slew", False)]
        for x, (n, t, bi) in zip(left, row_b):
            knob(s, n, x, yb, c, r=kr, bipolar=bi, label=t, **RANGES.get(n, {}))
        for x, (n, t, bi) in zip(left, row_c):
            knob(s, n, x, yc, c, r=kr, bipolar=bi, label=t)
        button(s, "Strobo Sync", left[4] - 40, yc - 20, 80, 40, "Sync", lamp=c)
        s.text(left[4], yc + 52, "STROBO", size=10)
        for x, (n, t) in zip(right, [("Delay Time", "Delay"), ("Delay Mix", "Delay Mix"), ("Delay Loop", "Loop")]):
            knob(s, n, x, yb, c, r=kr, label=t)
        button(s, "Delay Sync", right[3] - 40, yb - 20, 80, 40, "Sync", lamp=c)
        s.text(right[3], yb + 52, "DELAY", size=10)
        for x, (n, t) in zip(right, [("Chorus Speed", "Chorus"), ("Chorus Mix", "Chorus Mix"),
                                     ("Reverb Time", "Reverb"), ("Reverb Mix", "Reverb Mix")]):
            knob(s, n, x, yc, c, r=kr, label=t)
    else:
        ya = L.top_h + 8
        yb, yc = L.top_h + 72, L.top_h + 144
        kr = 18
        left = [32, 88, 144, 200, 256]
        right = [544, 600, 656, 712, 768]
        button(s, "Natural", 8, ya, 80, 32, "Natural", lamp=ACCENT["natural"], size=10)
        # The last of the two voices chosen shows when neither is.
        button(s, "Robot Breath", 96, ya, 96, 32, "Robot", size=10,
               states=[("Robo", ACCENT["robot"], "Robot"), ("Brea", ACCENT["breath"], "Breath"),
                       ("OffR", None, "Robot"), ("OffB", None, "Breath")])
        button(s, "Robot", 96, ya, 48, 32, "R", size=10, params="Class:CButton,Hide")
        button(s, "Breath", 144, ya, 48, 32, "B", size=10, params="Class:CButton,Hide")
        button(s, "Designer", 200, ya, 96, 32, "Designer", lamp=ACCENT["designer"], size=10)
        button(s, "Live", 448, ya, 48, 32, "Live", size=10, states=[("On", ACCENT["test"], "Live")])
        button(s, "Sampler", 500, ya, 72, 32, "Sampler", size=10, states=[("On", ACCENT["breath"], "Sampler")])
        button(s, "Pause", 580, ya, 32, 32, icon=w.icon_pause)
        button(s, "Repeat", 616, ya, 32, 32, icon=w.icon_repeat)
        s.open("Transport", "", frame=(652, ya, 104, 32))
        for k, (name, icon) in enumerate((("Play", w.icon_play), ("Pause", w.icon_pause), ("Stop", w.icon_stop))):
            button(s, name, 652 + 36 * k, ya, 32, 32, icon=icon)
        s.close()
        button(s, "Record", 760, ya, 32, 32, icon=w.icon_record)
        for x, (n, t, bi) in zip(left, [("Pitch Shift", "Pitch", True), ("Formant Shift", "Formant", True),
                                        ("Scale Shift", "Scale", False), ("Vocoder Mix", "Vocoder", False),
                                        ("Mic Thru", "Mic", False)]):
            knob(s, n, x, yb, c, r=kr, bipolar=bi, label=t, **RANGES.get(n, {}))
        for x, (n, t) in zip(left, [("Auto Gain", "Gain"), ("Auto Clip", "Clip"), ("Auto Pan", "Pan"),
                                    ("Strobo Slew", "Slew")]):
            knob(s, n, x, yc, c, r=kr, label=t)
        button(s, "Strobo Sync", left[4] - 28, yc - 16, 56, 32, "Sync", lamp=c, size=10)
        for x, (n, t) in zip(right, [("Delay Time", "Delay"), ("Delay Mix", "Mix"), ("Delay Loop", "Loop")]):
            knob(s, n, x, yb, c, r=kr, label=t)
        button(s, "Delay Sync", right[3] - 28, yb - 16, 56, 32, "Sync", lamp=c, size=10)
        button(s, "EQ FX", right[4] - 28, yb - 16, 56, 32, "EQ FX", size=10)
        for x, (n, t) in zip(right, [("Chorus Speed", "Chorus"), ("Chorus Mix", "Mix"), ("Reverb Time", "Reverb"),
                                     ("Reverb Mix", "Mix")]):
            knob(s, n, x, yc, c, r=kr, label=t)


def side_menu(s, L):
    big = L.kind == "large"
    items = [("Presets", "Presets"), ("Tapes", "Tapes"), ("Equalizer", "EQ"), ("Audio Midi", "Audio"),
             ("Plus", "More")]
    # At least 40 (large) and 32 (compact) points high for a finger.
    h = 40 if big else 32
    step = 48 if big else 34
    for i, (n, t) in enumerate(items):
        # The audio button is lit while its panel is open: the tick shows
        # or hides its "Audi" layer rather than setting a state.
        button(s, n, 8, 16 + i * step if big else 5 + i * step, L.side_w - 16, h, t, size=10 if big else 9,
               states=[("Audi" if n == "Audio Midi" else "On", VOICE, t)])


def overlay(s, L):
    big = L.kind == "large"
    W, H = L.W, L.H
    s.open("Overlay", "", frame=(0, 0, W, H))
    s.rect(0, 0, W, H, "#07080A", opacity=0.86)
    cw = 640 if big else 480
    cx = W / 2
    text_field(s, "Title", cx - cw / 2, H * 0.22, cw, 20 if big else 14, font="LWF-Bold")
    text_field(s, "Message", cx - cw / 2, H * 0.22 + 40, cw, 12 if big else 10, color="0.60 0.63 0.65")
    s.layer("Type", "", frame=(cx - 24, H * 0.22 - 64, 48, 48))
    s.open("Eye", "", frame=(cx - 40, H * 0.5 - 40, 80, 80))
    s.circle(cx, H * 0.5, 36, s.radial([(0, VOICE, 0.6), (1, VOICE, 0)]))
    s.circle(cx, H * 0.5, 10, "#FFFFFF")
    s.close()
    bw = 200 if big else 140
    py = H * 0.22 + 80
    s.open("Preset Mode", "", frame=(cx - bw - 8, py, 2 * bw + 16, 3 * 48))
    for i, (n, t) in enumerate([("Play Mode", "Play Mode"), ("Keyboard", "Keys"), ("Registers", "Registers"),
                                ("Scale", "Scale"), ("Noise", "Noise")]):
        button(s, n, cx - bw - 8 + (i % 2) * (bw + 16), py + (i // 2) * 48, bw, 40, t, lamp=ACCENT["natural"])
    s.close()
    s.open("Live Hint", "", frame=(cx - cw / 2, H * 0.7, cw, 40))
    s.text(cx, H * 0.7 + 24, "TAP LIVE TO SING THROUGH THE MICROPHONE", size=12, fill=TEXT, spacing=1.5)
    s.close()
    s.layer("Manual", "Class:CWeb", frame=(32, 32, W - 64, H - 64))
    qy = H * 0.5 + 64
    s.open("Quit", "", frame=(cx - 3 * 72, qy, 6 * 72, 40))
    button(s, "Stop", cx - 3 * 72, qy, 136, 40, "Stop", lit=ACCENT["robot"])
    button(s, "Cancel", cx - 68, qy, 136, 40, "Cancel")
    button(s, "Exit", cx + 3 * 72 - 136, qy, 136, 40, "Exit")
    s.close()
    s.close()


def build(kind):
    L = Layout(kind)
    s = Svg(L.W, L.H)
    s.open("Screen", "", frame=(0, 0, L.W, L.H))
    s.rect(0, 0, L.W, L.H, BG)
    top_panels(s, L)
    s.open("Bottom", "", frame=(0, L.bot_y, L.W, L.H - L.bot_y))
    s.rect(0, L.bot_y, L.W, L.H - L.bot_y, PANEL)
    py, ph = L.bot_y, L.panel_h
    # Back to front: the keyboard is the default and drawn last.
    info_panel(s, L, 0, py, L.W, ph)
    scale_panel(s, L, 0, py, L.W, ph)
    registers(s, L, 0, py, L.W, ph)
    keyboard(s, L, 0, py, L.W, ph)
    controls(s, L, py + ph, L.ctrl_h)
    s.close()
    side_menu(s, L)
    lens(s, L)
    middle(s, L)
    s.flush_root_texts()
    overlay(s, L)
    s.close()
    s.write(os.path.join(HERE, "%s.svg" % kind))


if __name__ == "__main__":
    for kind in sys.argv[1:] or ["large", "compact"]:
        build(kind)
