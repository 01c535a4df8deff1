"""The bottom panels (keyboard, registers, scale, info) and the controls row."""

from svgkit import ACCENT, EDGE, TEXT, TEXT2
import widgets as w
from widgets import button, text_field

VOICE = ACCENT["robot"]  # the colour of the start preset's voice
SCALE_PRESETS = ["Major", "Minor", "Harmonic Minor", "Pentatonic", "Diminished", "Augmented"]
NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
BLACK = {1, 3, 6, 8, 10}
# Scale names that fit the compact layout's smaller buttons.
SHORT = {"Harmonic Minor": "Harm Min", "Pentatonic": "Penta", "Diminished": "Dimin", "Augmented": "Augm"}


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
        # One flat wash of the voice's colour over the key, clear of its
        # rounded corners: a flat layer costs a few bytes, not a picture.
        s.open("Key Shadows %d" % n, "", frame=(x + 1, y, ww - 2, hh - 4), alpha=0)
        s.rect(x + 1, y, ww - 2, hh - 4, VOICE, opacity=0.5)
        s.close()
    s.close()


def registers(s, L, x0, y0, pw, ph):
    s.open("Registers", "", frame=(x0, y0, pw, ph))
    big = L.kind == "large"
    if big:
        # Two rows, below and above the voice, the upper one offset by half
        # a button like a keyboard's.
        pitch, rh, inset = 48, (ph - 24) // 2, 0
        bw = pitch - 8
        rows = (range(-24, 1), range(1, 25))
        place = lambda row, j: (x0 + 16 + j * pitch + (pitch // 2 if row else 0), y0 + 8 + row * (rh + 8))
    else:
        # Three rows of touch frames 32 points high that fill the panel,
        # the voice (0) in the middle of the middle one: a finger needs
        # 32 x 32 points, which two rows of 25 cannot give in 800.
        pitch, rh, inset = 42, 32, 2
        bw = pitch
        rows = (range(-24, -8), range(-8, 9), range(9, 25))
        place = lambda row, j: (x0 + 16 + j * pitch + (0 if row == 1 else pitch // 2), y0 + row * rh)
    for row, rng in enumerate(rows):
        for j, m in enumerate(rng):
            x, y = place(row, j)
            bx, by, bbw, bbh = x + inset, y + inset, bw - 2 * inset, rh - 2 * inset
            s.open("Shadows %d" % m, "", frame=(bx - 2, by - 2, bbw + 4, bbh + 4), alpha=0)
            s.rect(bx - 2, by - 2, bbw + 4, bbh + 4, VOICE, rx=8, opacity=0.55)
            s.close()
            label = "0" if m == 0 else "%+d" % m
            octave = m % 12 == 0
            # The voice's own register and the octaves carry a mark below
            # their label, the voice's in its colour.
            mark = None
            if m == 0 or (octave and big):
                mark = lambda x=x, y=y, m=m: s.rect(x + bw / 2 - 6, y + rh - inset - 6, 12, 2,
                                                    ACCENT["natural"] if m == 0 else TEXT2, rx=1)
            button(s, "Registers %d" % m, x, y, bw, rh, label, size=11 if big else 9, inset=inset,
                   states=[("On", VOICE, label)], children=mark)
    button(s, "Reset", x0 + pw - (64 if big else 56), y0 + 8, 48, ph - 16, "Reset", size=10 if big else 8)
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
            button(s, n, sx + (i % 3) * (pw2 + 4), y0 + 8 + (i // 3) * 40, pw2, 32, SHORT.get(n, n), size=9)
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
        [("Keyboard", "Keys", "lit", 88), ("Registers", "Registers", "lit", 104), ("Scale", "Scale", "lit", 80),
         ("Info", "Info", "lit", 64)],
        [("Auto", "Auto", c, 80), ("Pitch", "Pitch", c, 80), ("R12", "R12", c, 72)],
        [("Hold", "Hold", ACCENT["natural"], 80), ("Mono", "Mono", "lit", 72), ("Poly", "Poly", "lit", 72),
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
                button(s, n, x, by, wd, bh, t, size=11 if big else 9, states=[("On", c, t)])
            else:
                button(s, n, x, by, wd, bh, t, lamp=lamp, size=11 if big else 9)
            if n == "Info":
                s.open("Info Hint", "", frame=(x + wd - 14, by - 2, 12, 12), alpha=0)
                s.circle(x + wd - 8, by + 4, 5, ACCENT["natural"])
                s.close()
            x += wd + 8
        x += gap - 8
    s.close()
