"""The top panels: equalizer, designer, arpeggiator, presets, sampler,
tapes, audio/MIDI, stacked in the "Top" container."""

import math

from svgkit import ACCENT, EDGE, PANEL, TEXT, TEXT2
import widgets as w
from widgets import button, knob, meter, meter_bed, slider, text_field

VOICE = ACCENT["robot"]  # the colour of the start preset's voice
EQ_PRESETS = ["Low Boost", "High Boost", "Loudness", "Tube", "Low Pass", "Damper", "Telecom", "High Pass", "Tunnel",
              "Flat"]
# Labels that fit the compact layout's smaller buttons.
SHORT = {"Low Boost": "Lo Boost", "High Boost": "Hi Boost", "Low Pass": "Lo Pass", "High Pass": "Hi Pass"}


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
        if big:
            slider(s, str(i), sx + i * pitch + 6, sy, pitch - 8, sh, VOICE)
        else:
            # The whole pitch is the finger's, over the band's meter: the
            # same picture, centred where it was, 29 points to touch
            # instead of 21 (24 x 32 points do not fit beside the menu).
            slider(s, str(i), sx + i * pitch + 2, sy, pitch, sh, VOICE)
    s.close()
    for i in range(n):
        meter(s, "VU Meters %d" % i, sx + i * pitch + 2, sy + 20, 4, sh - 40)
    py = y0 + ph - (48 if big else 40)
    bw = (pw - 32 - 9 * 8) // 10
    for i, name in enumerate(EQ_PRESETS):
        label = name if big else SHORT.get(name, name)
        button(s, name, x0 + 16 + i * (bw + 8), py, bw, 32 if not big else 40, label, size=10 if big else 9)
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
    # The compact panel gives the list half its width, so that the row of
    # four buttons beside it fits.
    lw_ = (pw * 3) // 5 if big else pw // 2
    library(s, "Library", x0 + 16, ly, lw_, ph - (48 if big else 16), 40, big)
    rx = x0 + 32 + lw_
    rw = x0 + pw - 16 - rx
    bw2 = 112 if big else (rw - 104) // 2
    button(s, "Icon", rx, ly, 40, 40, icon=lambda sv, cx, cy: w.icon_star(sv, cx, cy, ACCENT["natural"]))
    text_field(s, "Name", rx + 56, ly + 12, rw - 112, 16, align="L", font="LWF-Bold")
    button(s, "Rename", rx + rw - 40, ly, 40, 40, icon=w.icon_pencil)
    s.layer("Mode", "", frame=(rx + 56, ly + 32, 120, 8))
    y2 = ly + 56
    button(s, "Favorite", rx, y2, 40, 40, icon=w.icon_star)
    button(s, "Favorites", rx + 48, y2, bw2, 40, "Favorites", lamp=ACCENT["natural"])
    button(s, "ModeSettings", rx + 56 + bw2, y2, bw2, 40, "Settings", lamp=ACCENT["natural"])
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
