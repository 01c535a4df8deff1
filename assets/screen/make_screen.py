#!/usr/bin/python3
"""Writes the screen's drawings, assets/screen/large.svg and compact.svg.

    /usr/bin/python3 assets/screen/make_screen.py [large|compact]...

The layer names are the contract with the screen's code (screen/CLW_Gfx.cpp
looks them up; a test checks both drawings hold every one of them). The look
is ours: see the palette in svgkit.py. Keep to the 8-point grid and to
touch controls of at least 40 x 40 points in the large layout.
"""

import math
import os
import sys

from svgkit import ACCENT, BG, EDGE, LENS_FONT, PANEL, TEXT, TEXT2, Svg
import widgets as w
from widgets import button, knob, meter, meter_bed, panel, slider, text_field

HERE = os.path.dirname(os.path.abspath(__file__))
VOICE = ACCENT["robot"]  # the colour of the start preset's voice

SCALE_PRESETS = ["Major", "Minor", "Harmonic Minor", "Pentatonic", "Diminished", "Augmented"]
EQ_PRESETS = ["Low Boost", "High Boost", "Loudness", "Tube", "Low Pass", "Damper", "Telecom", "High Pass", "Tunnel",
              "Flat"]
NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
BLACK = {1, 3, 6, 8, 10}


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
            self.side_w = 64
            self.keys = (-12, 12)


def top_panels(s, L):
    x0, y0, pw, ph = L.side_w, 0, L.W - L.side_w, L.top_h
    s.open("Top", "", frame=(0, 0, L.W, L.top_h))
    s.rect(0, 0, L.W, L.top_h, PANEL)
    # Document order is back to front: the equalizer, the default panel,
    # is drawn last so a screen that shows no other panel shows it.
    for make in (panel_audiomidi, panel_tapes, panel_presets, panel_sampler, panel_arp, panel_designer,
                 panel_equalizer):
        make(s, L, x0, y0, pw, ph)
    s.open("Side Left", "", frame=(0, 0, L.side_w, L.top_h))
    s.rect(0, 0, L.side_w, L.top_h, "#16191D")
    s.path("M%g 0 V%g" % (L.side_w - 0.5, L.top_h), stroke=EDGE, sw=1)
    s.close()
    s.close()


def panel_frame(s, name, L, x0, y0, pw, ph, title):
    s.open(name, "", frame=(x0, y0, pw, ph))
    if title and L.kind == "large":
        s.open("Title")
        s.text(x0 + 16, y0 + 22, title, size=10, anchor="start", fill=TEXT2, spacing=1.5)
        s.close()


def panel_equalizer(s, L, x0, y0, pw, ph):
    panel_frame(s, "Equalizer", L, x0, y0, pw, ph, "EQUALIZER")
    n = 24
    pitch = (pw - 32) // n
    sx = x0 + 16 + (pw - 32 - n * pitch) // 2
    big = L.kind == "large"
    sy, sh = (y0 + 32, 168) if big else (y0 + 8, 120)
    for i in range(n):
        meter_bed(s, sx + i * pitch + 2, sy + 20, 4, sh - 40)
    bands = ["31", "40", "50", "63", "80", "100", "125", "160", "200", "250", "315", "400", "500", "630", "800",
             "1K", "1.2K", "1.6K", "2K", "2.5K", "3.1K", "4K", "5K", "6.3K"]
    if big:
        for i in range(n):
            s.text(sx + i * pitch + pitch / 2 + 2, sy + sh + 12, bands[i], size=10, fill=TEXT2, spacing=0)
    s.open("Sliders", "", frame=(sx, sy, n * pitch, sh))
    for i in range(n):
        slider(s, str(i), sx + i * pitch + 6, sy, pitch - 8, sh, VOICE)
    s.close()
    for i in range(n):
        meter(s, "VU Meters %d" % i, sx + i * pitch + 2, sy + 20, 4, sh - 40)
    py = y0 + ph - (48 if big else 40)
    bw = (pw - 32 - 9 * 8) // 10
    for i, name in enumerate(EQ_PRESETS):
        button(s, name, x0 + 16 + i * (bw + 8), py, bw, 32 if not big else 40, name, size=10 if big else 9)
    s.close()


def panel_designer(s, L, x0, y0, pw, ph):
    panel_frame(s, "Designer", L, x0, y0, pw, ph, "DESIGNER")
    big = L.kind == "large"
    parts = [("Sine", ["Volume", "Type", "Harmonics", "Clip"]), ("Trisaw", ["Volume", "Type", "Skew", "Clip"]),
             ("Square", ["Volume", "Type", "Smooth", "Width"]), ("Noise", ["Volume", "Type", "Filter", "Clip"])]
    r = 22 if big else 14
    cell = 80 if big else 52
    gx = x0 + 24
    for p, (part, names) in enumerate(parts):
        px = gx + p * (2 * cell + 16)
        s.text(px + cell, y0 + 48 if big else y0 + 14, part.upper(), size=11, fill=TEXT, spacing=1.5)
        for k, name in enumerate(names):
            cx = px + cell / 2 + (k % 2) * cell
            cy = (y0 + 96 + (k // 2) * 96) if big else (y0 + 42 + (k // 2) * 64)
            knob(s, "%s %s" % (part, name), cx, cy, ACCENT["designer"], r=r, label=name if big else None)
    dx = gx + 4 * (2 * cell + 16) + 8
    dw = x0 + pw - 16 - dx
    dy, dh = (y0 + 32, 168) if big else (y0 + 8, 112)
    s.open("Display", "", frame=(dx - 1, dy - 1, dw + 2, dh + 2))
    s.rect(dx, dy, dw, dh, "#0B0D10", rx=8, stroke=EDGE)
    for i in range(1, 4):
        s.path("M%g %g H%g" % (dx + 8, dy + dh * i / 4, dx + dw - 8), stroke="#1E2329", sw=1)
    s.close()
    s.layer("Display Area", "", frame=(dx + 4, dy + 4, dw - 8, dh - 8))
    by = y0 + ph - (48 if big else 44)
    bw = (dw - 16) // 3
    button(s, "Mix", dx, by, bw, 40, "Mix", children=lambda: [
        s.layer("Status +", "", frame=(dx, by, bw, 40)), s.layer("Status >", "", frame=(dx, by, bw, 40)),
        s.layer("Status X", "", frame=(dx, by, bw, 40))])
    button(s, "Sync", dx + bw + 8, by, bw, 40, "Sync", lamp=ACCENT["designer"])
    button(s, "Phase", dx + 2 * (bw + 8), by, bw, 40, "Phase",
           children=lambda: s.layer("Status", "", frame=(dx + 2 * (bw + 8), by, bw, 40)))
    s.close()


def panel_arp(s, L, x0, y0, pw, ph):
    panel_frame(s, "Arp", L, x0, y0, pw, ph, "ARPEGGIATOR")
    big = L.kind == "large"
    bh = 40
    c = ACCENT["designer"]
    col = x0 + 16
    rows = [y0 + 32, y0 + 80, y0 + 128, y0 + 176] if big else [y0 + 8, y0 + 48, y0 + 88, y0 + 128]
    bw = 96 if big else 64
    button(s, "Chord Keyboard", col, rows[0], 2 * bw + 8, bh, "Keyboard", lamp=c)
    button(s, "Chord Registers", col, rows[1], 2 * bw + 8, bh, "Registers", lamp=c)
    col2 = col + 2 * bw + 24
    for i, (n, t) in enumerate([("Pattern U", "Up"), ("Pattern D", "Down"), ("Pattern UD", "Up Dn"),
                                ("Pattern DU", "Dn Up")]):
        button(s, n, col2 + i * (bw + 8), rows[0], bw, bh, t, lamp=c)
    for i in range(4):
        button(s, "Oct %d" % (i + 1), col2 + i * (bw + 8), rows[1], bw, bh, "%d Oct" % (i + 1), lamp=c)
    for i, (n, t) in enumerate([("Trigger None", "Free"), ("Trigger First Key", "First"),
                                ("Trigger Any Key", "Any"), ("Trigger Sample", "Sample")]):
        button(s, n, col2 + i * (bw + 8), rows[2], bw, bh, t, lamp=c)
    kx = col2 + 4 * (bw + 8) + 40
    if big:
        knob(s, "Gate", kx, y0 + 88, c, r=24, label="Gate")
        knob(s, "Speed", kx + 96, y0 + 88, c, r=24, label="Speed")
        text_field(s, "Gate Value", kx - 32, y0 + 140, 64, 12)
        text_field(s, "Speed Value", kx + 64, y0 + 140, 64, 12)
        button(s, "Min", kx + 48, y0 + 168, 40, 40, icon=w.icon_minus)
        button(s, "Plus", kx + 104, y0 + 168, 40, 40, icon=w.icon_plus)
        cx0, cy0 = x0 + pw - 160, y0 + 32
    else:
        knob(s, "Gate", col, rows[3] + 8, c, r=14)
        knob(s, "Speed", col + 56, rows[3] + 8, c, r=14)
        text_field(s, "Gate Value", col + 112, rows[3] + 4, 48, 10)
        text_field(s, "Speed Value", col + 168, rows[3] + 4, 48, 10)
        button(s, "Min", col + 232, rows[3] - 8, 32, 32, icon=w.icon_minus)
        button(s, "Plus", col + 272, rows[3] - 8, 32, 32, icon=w.icon_plus)
        cx0, cy0 = x0 + pw - 136, y0 + 8
    size = 144 if big else 128
    s.open("Clock", "", frame=(cx0, cy0, size, size))
    ccx, ccy = cx0 + size / 2, cy0 + size / 2
    s.circle(ccx, ccy, size / 2 - 2, "#0B0D10", stroke=EDGE)
    for i in range(12):
        a = -math.pi / 2 + i * math.pi / 6
        x, y = ccx + (size / 2 - 16) * math.cos(a), ccy + (size / 2 - 16) * math.sin(a)
        s.circle(x, y, 5, "#23272D")
    for i in range(4):
        s.circle(ccx, ccy, 12 + i * 8, "none", stroke="#23272D", sw=3)
    for i in range(12):
        a = -math.pi / 2 + i * math.pi / 6
        x, y = ccx + (size / 2 - 16) * math.cos(a), ccy + (size / 2 - 16) * math.sin(a)
        s.open("Keys %d" % (i + 1), "", frame=(x - 6, y - 6, 12, 12))
        s.circle(x, y, 5, c)
        s.close()
    for i in range(4):
        rr = 12 + i * 8
        s.open("Octaves %d" % (i + 1), "", frame=(ccx - rr - 2, ccy - rr - 2, 2 * rr + 4, 2 * rr + 4))
        s.circle(ccx, ccy, rr, "none", stroke=c, sw=3)
        s.close()
    s.open("Dot", "", frame=(ccx - 5, ccy - 5, 10, 10))
    s.circle(ccx, ccy, 4, TEXT)
    s.close()
    s.layer("Logo", "", frame=(ccx - 8, ccy - 8, 16, 16))
    s.layer("Sync", "", frame=(ccx - 8, ccy + 8, 16, 8))
    s.close()
    s.close()


def library(s, name, x, y, w_, h, item_h, big):
    """A paged library list with its item template."""
    s.open(name, "Class:CItemScroller", frame=(x, y, w_, h))
    s.rect(x, y, w_, h, "#15181C", rx=8, stroke=EDGE)
    s.open("Item", "Class:CItem", frame=(x + 4, y + 4, w_ - 8, item_h))
    s.rect(x + 4, y + 4, w_ - 8, item_h - 4, "#20242A", rx=6)
    text_field(s, "Name", x + 16, y + 4 + item_h / 2 - 6, w_ - 64, 10, align="L")
    s.close()
    s.layer("Dots", "", frame=(x + w_ / 2 - 40, y + h - 12, 80, 8))
    s.close()


def panel_presets(s, L, x0, y0, pw, ph):
    panel_frame(s, "Presets", L, x0, y0, pw, ph, "PRESETS")
    big = L.kind == "large"
    ly = y0 + (32 if big else 8)
    lw_ = (pw * 3) // 5
    library(s, "Library", x0 + 16, ly, lw_, ph - (48 if big else 16), 40, big)
    rx = x0 + 32 + lw_
    rw = x0 + pw - 16 - rx
    button(s, "Icon", rx, ly, 40, 40, icon=lambda sv, cx, cy: w.icon_star(sv, cx, cy, ACCENT["robot"]))
    text_field(s, "Name", rx + 56, ly + 12, rw - 112, 16, align="L", font="LWF-Bold")
    button(s, "Rename", rx + rw - 40, ly, 40, 40, icon=w.icon_pencil)
    s.layer("Mode", "", frame=(rx + 56, ly + 32, 120, 8))
    y2 = ly + 56
    button(s, "Favorite", rx, y2, 40, 40, icon=w.icon_star)
    button(s, "Favorites", rx + 48, y2, 112, 40, "Favorites", lamp=ACCENT["natural"])
    button(s, "ModeSettings", rx + 168, y2, 112, 40, "Settings", lamp=ACCENT["natural"])
    button(s, "More", rx + rw - 40, y2, 40, 40, icon=w.icon_more)
    button(s, "New Import", rx, y2 + 56, 160, 40, "New / Import")
    s.close()


def panel_sampler(s, L, x0, y0, pw, ph):
    panel_frame(s, "Sampler", L, x0, y0, pw, ph, "SAMPLER")
    big = L.kind == "large"
    ly = y0 + (32 if big else 8)
    lh = ph - (48 if big else 16)
    lw_ = pw // 3
    library(s, "Library", x0 + 16, ly, lw_, lh, 40, big)
    ex = x0 + 32 + lw_
    ew = x0 + pw - 16 - ex - 176
    eh = lh - 56
    s.open("Editor", "", frame=(ex, ly, ew, eh))
    s.rect(ex, ly, ew, eh, "#0B0D10", rx=8, stroke=EDGE)
    s.open("Audio Visualization", "", frame=(ex + 4, ly + 4, ew - 8, eh - 8))
    # A waveform stand-in, replaced by the sample's levels at run time.
    pts = []
    for i in range(0, int(ew - 16), 3):
        a = 0.5 + 0.45 * math.sin(i * 0.07) * math.sin(i * 0.013)
        pts.append((ex + 8 + i, a))
    mid = ly + eh / 2
    d = " ".join("M%g %g V%g" % (x, mid - a * (eh / 2 - 12), mid + a * (eh / 2 - 12)) for x, a in pts)
    s.path(d, stroke=ACCENT["breath"], sw=1.5, opacity=0.5)
    s.close()
    for name, fx, col in [("Sample Start", 0.02, TEXT), ("Sample End", 0.98, TEXT), ("Loop Start", 0.3,
                                                                                        ACCENT["natural"]),
                          ("Loop End", 0.7, ACCENT["natural"])]:
        x = ex + 4 + fx * (ew - 8)
        s.open(name, "", frame=(x - 20, ly, 40, eh))
        s.path("M%g %g V%g" % (x, ly + 4, ly + eh - 4), stroke=col, sw=2)
        s.path("M%g %g L%g %g L%g %g Z" % (x - 6, ly + 4, x + 6, ly + 4, x, ly + 12), fill=col)
        s.close()
    s.open("Play Indicator", "", frame=(ex + ew * 0.45 - 2, ly + 4, 4, eh - 8))
    s.rect(ex + ew * 0.45 - 1, ly + 4, 2, eh - 8, ACCENT["test"])
    s.close()
    s.close()
    s.layer("Mini Editor", "", frame=(ex, ly + 8, ew / 2, eh / 2))
    by = ly + eh + 16
    text_field(s, "Name", ex, by + 12, ew - 160, 16, align="L", font="LWF-Bold")
    button(s, "Rename", ex + ew - 144, by, 40, 40, icon=w.icon_pencil)
    button(s, "Zoom", ex + ew - 96, by, 40, 40, icon=w.icon_plus)
    button(s, "More", ex + ew - 48, by, 40, 40, icon=w.icon_more)
    sx = ex + ew + 16
    bh, step = (40, 48) if big else (32, 36)
    by0 = ly if big else y0 + 8
    button(s, "View Library", sx, by0, 160, bh, "Library", lamp=ACCENT["breath"])
    button(s, "View Sample", sx, by0 + step, 160, bh, "Sample", lamp=ACCENT["breath"])
    button(s, "Play At Load", sx, by0 + 2 * step, 160, bh, "Play at Load", lamp=ACCENT["breath"])
    button(s, "Rec Import", sx, by0 + 3 * step, 160, bh, "Rec / Import")
    s.open("Settings", "", frame=(ex, ly, ew, eh))
    s.rect(ex, ly, ew, eh, "#15181C", rx=8, stroke=EDGE)
    names = [("Loop Hold", "Hold"), ("Start At Loop", "At Loop"), ("Trigger Play", "Play"),
             ("Trigger Loop", "Loop"), ("Trigger Stop", "Stop")]
    if big:
        bw = (ew - 48) // 5
        for i, (n, t) in enumerate(names):
            button(s, n, ex + 8 + i * (bw + 8), ly + 8, bw, 40, t, lamp=ACCENT["breath"])
        knob(s, "Speed", ex + 64, ly + eh - 56, ACCENT["breath"], r=22, label="Speed")
        knob(s, "Speed Factor", ex + 160, ly + eh - 56, ACCENT["breath"], r=22, label="Factor")
    else:
        bw = (ew - 32) // 3
        for i, (n, t) in enumerate(names):
            button(s, n, ex + 8 + (i % 3) * (bw + 8), ly + 8 + (i // 3) * 40, bw, 32, t, size=9)
        knob(s, "Speed", ex + 8 + 2 * (bw + 8) + 20, ly + 64, ACCENT["breath"], r=12)
        knob(s, "Speed Factor", ex + 8 + 2 * (bw + 8) + 64, ly + 64, ACCENT["breath"], r=12)
    s.close()
    s.close()


def panel_tapes(s, L, x0, y0, pw, ph):
    panel_frame(s, "Tapes", L, x0, y0, pw, ph, "TAPES")
    big = L.kind == "large"
    ly = y0 + (32 if big else 8)
    lw_ = pw // 2
    library(s, "Library", x0 + 16, ly, lw_, ph - (48 if big else 16), 40, big)
    rx = x0 + 32 + lw_
    rw = x0 + pw - 16 - rx
    text_field(s, "Name", rx, ly + 12, rw, 16, align="L", font="LWF-Bold")
    s.rect(rx, ly + 64, rw, 8, "#0B0D10", rx=4, stroke=EDGE)
    s.open("Position", "Class:CSlider", frame=(rx, ly + 48, rw, 40))
    s.layer("Min", "", frame=(rx + 4, ly + 64, 8, 8))
    s.layer("Max", "", frame=(rx + rw - 12, ly + 64, 8, 8))
    s.open("Knob", "", frame=(rx - 4, ly + 48, 40, 40))
    s.circle(rx + 16, ly + 68, 8, TEXT)
    s.close()
    s.close()
    text_field(s, "Time", rx, ly + 96, 80, 12, align="L", font="LWF-Regular-Mono")
    text_field(s, "Duration", rx + rw - 80, ly + 96, 80, 12, align="R", font="LWF-Regular-Mono")
    by = ly + 128
    button(s, "Play", rx, by, 56, 40, icon=w.icon_play)
    button(s, "Stop", rx + 64, by, 56, 40, icon=w.icon_stop)
    button(s, "Export", rx + rw - 104, by, 48, 40, icon=w.icon_export)
    button(s, "More", rx + rw - 48, by, 48, 40, icon=w.icon_more)
    s.close()


def panel_audiomidi(s, L, x0, y0, pw, ph):
    panel_frame(s, "Audio Midi", L, x0, y0, pw, ph, "AUDIO / MIDI")
    big = L.kind == "large"
    c = ACCENT["test"]
    x, y = x0 + 16, y0 + (32 if big else 8)
    cw = (pw - 64) // 3
    # Input and output.
    button(s, "Input Icon", x, y, 40, 40, icon=w.icon_mic)
    text_field(s, "Input Name", x + 56, y + 14, cw - 56, 12, align="L")
    knob(s, "Input Gain", x + 40, y + 104, c, r=22, label="Input")
    button(s, "Output Icon", x, y + 152 if big else y + 88, 40, 40, icon=w.icon_speaker)
    text_field(s, "Output Name", x + 56, (y + 166) if big else (y + 102), cw - 56, 12, align="L")
    knob(s, "Output Gain", x + 160, y + 104, c, r=22, label="Output")
    # MIDI.
    mx = x + cw + 16
    button(s, "Midi Source Change", mx, y, cw, 40, "MIDI Source")
    text_field(s, "Midi Source Name", mx + 8, y + 54, cw - 16, 12, align="L")
    button(s, "Midi Channel Change", mx, y + 80, cw - 64, 40, "MIDI Channel")
    text_field(s, "Midi Channel", mx + cw - 56, y + 94, 56, 12)
    # Engine.
    ex = mx + cw + 16
    bw = (cw - 8) // 2
    button(s, "Engine Background", ex, y, bw, 40, "Background", lamp=c)
    button(s, "Engine Intro Sound", ex + bw + 8, y, bw, 40, "Intro Sound", lamp=c)
    button(s, "Engine Noise Auto", ex, y + 48, bw, 40, "Gate Auto", lamp=c)
    button(s, "Engine Bypass Noise Reduction", ex + bw + 8, y + 48, bw, 40, "Bypass NR", lamp=c)
    s.open("Engine Noise Gate", "", frame=(ex, y + 96, bw, 88))
    knob(s, "Knob", ex + 40, y + 136, c, r=22, label="Gate")
    s.close()
    meter_bed(s, ex + bw - 24, y + 100, 8, 80)
    meter(s, "Engine VU Meter", ex + bw - 24, y + 100, 8, 80)
    button(s, "Engine Reset", ex + bw + 8, y + 144 if big else y + 96, bw, 40, "Reset Engine")
    s.close()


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
    th = 14 if big else 10
    text_field(s, "Lens Text Top", cx - R * 0.78, cy - R * 0.62, R * 1.56, th, font="LWF-Bold",
               color="0.91 0.92 0.93")
    bh = 24 if big else 15
    text_field(s, "Lens Text Bottom", cx - R * 0.85, cy + R * 0.46, R * 1.7, bh, font="LWF-Bold",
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
            button(s, n, 16 + i * 120, ya, 112, 40, t, lit=ACCENT[col] if col == "robot" else None,
                   lamp=None if col == "robot" else ACCENT[col])
        # Source and transport.
        button(s, "Live", 784, ya, 72, 40, "Live", lit=ACCENT["test"])
        button(s, "Sampler", 864, ya, 96, 40, "Sampler", lamp=ACCENT["breath"])
        button(s, "Pause", 976, ya, 40, 40, icon=w.icon_pause)
        button(s, "Repeat", 1024, ya, 40, 40, icon=w.icon_repeat)
        s.open("Transport", "", frame=(1072, ya, 136, 40))
        for k, (name, icon) in enumerate((("Play", w.icon_play), ("Pause", w.icon_pause), ("Stop", w.icon_stop))):
            button(s, name, 1072 + 48 * k, ya, 40, 40, icon=icon)
        s.close()
        button(s, "Record", 1216, ya, 48, 40, icon=w.icon_record)
        kr = 28
        row_b = [("Pitch Shift", "Pitch", True), ("Formant Shift", "Formant", True), ("Scale Shift", "Scale", True),
                 ("Vocoder Mix", "Vocoder", False), ("Mic Thru", "Mic Thru", False)]
        row_c = [("Auto Gain", "Auto Gain", False), ("Auto Clip", "Clip", False), ("Auto Pan", "Pan", False),
                 ("Strobo Slew", "Slew", False)]
        for x, (n, t, bi) in zip(left, row_b):
            knob(s, n, x, yb, c, r=kr, bipolar=bi, label=t)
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
        button(s, "Robot Breath", 96, ya, 96, 32, "Robot", lit=ACCENT["robot"], size=10)
        button(s, "Robot", 96, ya, 48, 32, "R", size=10, params="Class:CButton,Hide")
        button(s, "Breath", 144, ya, 48, 32, "B", size=10, params="Class:CButton,Hide")
        button(s, "Designer", 200, ya, 96, 32, "Designer", lamp=ACCENT["designer"], size=10)
        button(s, "Live", 448, ya, 48, 32, "Live", lit=ACCENT["test"], size=10)
        button(s, "Sampler", 500, ya, 72, 32, "Sampler", size=10)
        button(s, "Pause", 580, ya, 32, 32, icon=w.icon_pause)
        button(s, "Repeat", 616, ya, 32, 32, icon=w.icon_repeat)
        s.open("Transport", "", frame=(652, ya, 104, 32))
        for k, (name, icon) in enumerate((("Play", w.icon_play), ("Pause", w.icon_pause), ("Stop", w.icon_stop))):
            button(s, name, 652 + 36 * k, ya, 32, 32, icon=icon)
        s.close()
        button(s, "Record", 760, ya, 32, 32, icon=w.icon_record)
        for x, (n, t, bi) in zip(left, [("Pitch Shift", "Pitch", True), ("Formant Shift", "Formant", True),
                                        ("Scale Shift", "Scale", True), ("Vocoder Mix", "Vocoder", False),
                                        ("Mic Thru", "Mic", False)]):
            knob(s, n, x, yb, c, r=kr, bipolar=bi, label=t)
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
    h = 40 if big else 28
    step = 48 if big else 34
    for i, (n, t) in enumerate(items):
        button(s, n, 8, 16 + i * step if big else 6 + i * step, L.side_w - 16, h, t,
               lit=ACCENT["robot"] if n == "Equalizer" else None, size=10 if big else 9)


def keyboard(s, L, x0, y0, pw, ph):
    s.open("Keyboard", "", frame=(x0, y0, pw, ph))
    lo, hi = L.keys
    whites = [n for n in range(lo, hi + 1) if (n % 12) not in BLACK]
    kw = (pw - 32) // len(whites)
    kx0 = x0 + (pw - kw * len(whites)) // 2
    ky = y0 + 24
    kh = ph - 32
    bh = int(kh * 0.62)
    bw = max(40, int(kw * 0.6)) if L.kind == "large" else int(kw * 0.62)
    s.open("Rank", "", frame=(kx0, y0 + 4, 160, 16))
    text_field(s, "Name", kx0, y0 + 8, 160, 10, align="L", color="0.60 0.63 0.65")
    s.close()
    rects = {}
    i = 0
    for n in range(lo, hi + 1):
        if (n % 12) not in BLACK:
            rects[n] = (kx0 + i * kw, ky, kw, kh, False)
            i += 1
    for n in range(lo, hi + 1):
        if (n % 12) in BLACK:
            rects[n] = (rects[n - 1][0] + kw - bw / 2, ky, bw, bh, True)
    s.rect(kx0 - 4, ky - 4, kw * len(whites) + 8, kh + 8, "#0A0B0D", rx=6)
    s.open("Keys", "Class:CMultiTouch", frame=(kx0, ky, kw * len(whites), kh))
    for black in (False, True):
        for n in range(lo, hi + 1):
            x, y, ww, hh, b = rects[n]
            if b != black:
                continue
            s.open(str(n), "Class:CButton", frame=(x, y, ww, hh))
            if not b:
                s.rect(x + 1, y, ww - 2, hh, s.linear([(0, "#D9D5CE", 1), (0.85, "#EEEBE6", 1), (1, "#C9C4BC", 1)]),
                       rx=4)
                s.rect(x + 1, y + hh - 8, ww - 2, 8, "#B9B3AA", rx=4)
                if n % 12 == 0:
                    s.text(x + ww / 2, y + hh - 14, "C%d" % (n // 12 + 3), size=10, fill="#4A4F57", spacing=0)
            else:
                s.rect(x, y - 1, ww, hh + 1, s.linear([(0, "#1A1C20", 1), (1, "#30343B", 1)]), rx=3)
                s.rect(x + 3, y + hh - 10, ww - 6, 7, "#3C414A", rx=2)
            s.close()
    s.close()
    for n in range(lo, hi + 1):
        x, y, ww, hh, b = rects[n]
        s.open("Key Shadows %d" % n, "", frame=(x, y, ww, hh), alpha=0)
        s.rect(x + 1, y, ww - 2, hh, s.linear([(0, VOICE, 0.05), (1, VOICE, 0.75)]), rx=4)
        s.rect(x + 3, y + hh - 6, ww - 6, 3, VOICE, rx=1.5)
        s.close()
    s.close()


def registers(s, L, x0, y0, pw, ph):
    s.open("Registers", "", frame=(x0, y0, pw, ph))
    big = L.kind == "large"
    cols = 25
    pitch = 48 if big else (pw - 16 - 40) // cols
    bw = pitch - 8 if big else pitch - 4
    rh = (ph - 24) // 2
    bx0 = x0 + 16
    for row, rng in enumerate((range(-24, 1), range(1, 25))):
        for j, m in enumerate(rng):
            x = bx0 + j * pitch + (pitch // 2 if row else 0)
            y = y0 + 8 + row * (rh + 8)
            s.open("Shadows %d" % m, "", frame=(x - 2, y - 2, bw + 4, rh + 4), alpha=0)
            s.rect(x - 2, y - 2, bw + 4, rh + 4, VOICE, rx=8, opacity=0.55)
            s.close()
            label = "0" if m == 0 else "%+d" % m
            octave = m % 12 == 0
            button(s, "Registers %d" % m, x, y, bw, rh, label, size=11 if big else 9,
                   lit=ACCENT["natural"] if m == 0 else None)
            if octave and m != 0 and big:
                s.rect(x + bw / 2 - 6, y + rh - 6, 12, 2, TEXT2, rx=1)
    button(s, "Reset", x0 + pw - (64 if big else 44), y0 + 8, 48 if big else 36, ph - 16, "Reset", size=10 if big else 8)
    s.close()


def scale_panel(s, L, x0, y0, pw, ph):
    s.open("Scale", "", frame=(x0, y0, pw, ph))
    big = L.kind == "large"
    kw = 56 if big else 36
    kx = x0 + 16
    ky = y0 + 16 if big else y0 + 8
    kh = (ph - 72) if big else (ph - 16)
    s.open("Rank", "", frame=(kx, y0 + 2, 12 * (kw + 4), 12))
    text_field(s, "Name", kx, y0 + 4, 200, 8, align="L", color="0.60 0.63 0.65")
    s.close()
    for j in range(12):
        x = kx + j * (kw + 4)
        s.open("Key Shadows %d" % j, "", frame=(x - 2, ky - 2, kw + 4, kh + 4), alpha=0)
        s.rect(x - 2, ky - 2, kw + 4, kh + 4, VOICE, rx=8, opacity=0.55)
        s.close()
        black = j in BLACK
        s.open("Keys %d" % j, "Class:CButton", frame=(x, ky, kw, kh))
        w.raised(s, x, ky, kw, kh, fill=s.linear([(0, "#3A3F48" if black else "#D9D5CE", 1),
                                                  (1, "#22262C" if black else "#C4BFB7", 1)]))
        s.text(x + kw / 2, ky + kh - 12, NOTE_NAMES[j], size=11, fill=TEXT if black else "#2A2E35", spacing=0)
        s.close()
    sx = kx + 12 * (kw + 4) + 16
    if big:
        for i, (n, t) in enumerate([("Shift Min 7", "-5th"), ("Shift Min 1", "-1"), ("Shift Plus 1", "+1"),
                                    ("Shift Plus 7", "+5th")]):
            button(s, n, kx + i * 72, y0 + ph - 48, 64, 40, t, size=10)
        pw2 = (x0 + pw - 16 - sx - 16) // 3
        for i, n in enumerate(SCALE_PRESETS):
            button(s, n, sx + (i % 3) * (pw2 + 8), y0 + 16 + (i // 3) * 56, pw2, 40, n, size=10)
    else:
        for i, (n, t) in enumerate([("Shift Min 7", "-5"), ("Shift Min 1", "-1"), ("Shift Plus 1", "+1"),
                                    ("Shift Plus 7", "+5")]):
            button(s, n, sx + (i % 2) * 40, y0 + 8 + (i // 2) * 40, 32, 32, t, size=9)
        sx += 88
        pw2 = (x0 + pw - 8 - sx) // 3 - 4
        for i, n in enumerate(SCALE_PRESETS):
            button(s, n, sx + (i % 3) * (pw2 + 4), y0 + 8 + (i // 3) * 40, pw2, 32, n, size=8)
    s.close()


def info_panel(s, L, x0, y0, pw, ph):
    s.open("Info", "", frame=(x0, y0, pw, ph))
    big = L.kind == "large"
    items = [("Manual", "Manual"), ("Contact", "Contact"), ("Share", "Share"), ("Rate", "Rate"),
             ("Other Apps", "Other Apps")]
    bw = 160 if big else 104
    for i, (n, t) in enumerate(items):
        button(s, n, x0 + 16 + i * (bw + 8), y0 + 16, bw, 40, t, size=11 if big else 9)
    text_field(s, "Version", x0 + 16, y0 + (88 if big else 68), 320, 12 if big else 9, align="L",
               color="0.60 0.63 0.65")
    if big:
        s.text(x0 + 16, y0 + 140, "A VOCAL INSTRUMENT. SING, PLAY THE KEYS, SHAPE THE VOICE.", size=11,
               anchor="start", fill=TEXT2, spacing=1.2)
    s.close()


def controls(s, L, y, h):
    big = L.kind == "large"
    s.open("Controls", "", frame=(0, y, L.W, h))
    s.rect(0, y, L.W, h, "#16191D")
    s.path("M0 %g H%g" % (y + 0.5, L.W), stroke=EDGE, sw=1)
    bh = 40 if big else 32
    by = y + (h - bh) / 2
    c = VOICE
    groups = [
        [("Min12", "-12", None, 56), ("Plus12", "+12", None, 56)],
        [("Keyboard", "Keys", "lit", 88), ("Registers", "Registers", None, 104), ("Scale", "Scale", None, 80),
         ("Info", "Info", None, 64)],
        [("Auto", "Auto", c, 80), ("Pitch", "Pitch", c, 80), ("R12", "R12", c, 72)],
        [("Hold", "Hold", ACCENT["natural"], 80), ("Mono", "Mono", None, 72), ("Poly", "Poly", None, 72),
         ("Arp", "Arp", ACCENT["designer"], 72)],
    ]
    if not big:
        groups = [[(n, t, l, int(wd * 0.68)) for n, t, l, wd in g] for g in groups]
    total = sum(wd for g in groups for *_, wd in g) + sum(8 * (len(g) - 1) for g in groups)
    gap = (L.W - 16 - total) / (len(groups) - 1) if big else (L.W - 8 - total) / (len(groups) - 1)
    x = 8 if big else 4
    for g in groups:
        for n, t, lamp, wd in g:
            if lamp == "lit":
                button(s, n, x, by, wd, bh, t, lit=c, size=11 if big else 9)
            else:
                button(s, n, x, by, wd, bh, t, lamp=lamp, size=11 if big else 9)
            if n == "Info":
                s.open("Info Hint", "", frame=(x + wd - 14, by - 2, 12, 12), alpha=0)
                s.circle(x + wd - 8, by + 4, 5, ACCENT["natural"])
                s.close()
            x += wd + 8
        x += gap - 8
    s.close()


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
