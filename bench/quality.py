#!/usr/bin/python3
"""Sound quality of the voices beside the peers, measured on generated inputs in one run.

Renders the same inputs through Larkwell (larkwell-render) and through the
peers that do the same job (x42-autotune fat1, Rubber Band R3 with formants
kept, Calf Vocoder 24 bands), measures and prints one table:

  * scale correction of a steady sung tone 35 cents sharp / 20 cents flat,
    and of a sung line of five notes: median and p95 of |output pitch - note|
    in cents; slow drift and fast ripple of the corrected pitch;
  * a vibrato tone (+-30 c at 5.5 Hz) moved down / up a scale step with
    correction on: vibrato left in the output, peak to peak;
  * time from the tone's onset until the corrected output stays within 10 c;
  * images of the shifter's reads: a 7.9 kHz tone shifted -12 ... +12 st;
  * NATURAL +4 / -5 st with the best-fitting formant shift: long-term average
    spectral-envelope error against the input (third-octave bands, level
    removed);
  * a click train shifted -12 ... +12 st: clicks lost, timing and level spread;
  * NATURAL at unison on stepped sines: worst non-harmonic product, and the
    3rd harmonic of an 83 Hz tone;
  * ROBOT and BREATH: band-envelope correlation with the voice in the
    100-250 Hz bands, and the delay of those bands behind the 2-4 kHz bands;
  * every voice at its default settings on a -6 dBFS spoken phrase: peak;
  * NATURAL with scale correction: CPU per audio second and latency.

Run on demand (not by CI):  /usr/bin/python3 bench/quality.py [--build DIR] [--before DIR]
(--before: a second build measured in the same run, in a column of its own).
Uses Debian's python3 with python3-numpy; installs the peers with apt.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peerlib import (FS, ensure_packages, latency_ms, lv2_path_with_rubberband, lv2file_cmd,  # noqa: E402
                     make_voice, run_measured, write_wav)
from quality_signals import (A3, band_envelope, best_lag_corr, cents, click_levels, click_train,  # noqa: E402
                             envelope_error_db, find_clicks, image_level_db, mono, non_harmonic_db, pitch_track,
                             steady, stepped_sines, sung, vibrato)
FAT1 = "http://gareus.org/oss/lv2/fat1"
RUBBERBAND = "http://breakfastquay.com/rdf/lv2-rubberband-r3#mono"
CALF_VOCODER = "http://calf.sourceforge.net/plugins/Vocoder"


# --- runs ------------------------------------------------------------------------------------

def render_of(root, build):
    """The renderer of a build folder (built when missing), or a renderer given by path."""
    if os.path.isfile(build):
        return build
    render = os.path.join(root, build, "tools", "render", "larkwell-render")
    if not os.access(render, os.X_OK):
        env = dict(os.environ, LARKWELL_BUILD_DIR=build)
        subprocess.run([os.path.join(root, "scripts", "build.sh"), "larkwell-render"], check=True, env=env)
    return render


class Runner:
    def __init__(self, root, build, work):
        self.render = render_of(root, build)
        self.peers = {}  # a peer renders each input once, whichever build it is compared with
        self.work = work
        # A library of its own, as on a fresh install: the start preset is the
        # factory one, whatever the user's library holds.
        self.env = dict(os.environ, LV2_PATH=lv2_path_with_rubberband(work) + ":/usr/lib/lv2",
                        XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
        self.count = 0

    def path(self, name):
        self.count += 1
        return os.path.join(self.work, "%03d-%s.wav" % (self.count, name))

    def lw(self, x, settings=(), keys=None, plain=True, measure=False):
        i, o = self.path("in"), self.path("lw")
        write_wav(i, np.asarray(x, dtype=np.float32))
        cmd = [self.render, "-q"] + (["--plain"] if plain else [])
        for s in settings:
            cmd += ["--set", s]
        if keys is not None:
            cmd += ["--keys", keys]
        cpu = run_measured(cmd + [i, o], self.env)[0]
        y = mono(o)
        return (y, cpu) if measure else y

    def peer(self, x, uri, params=(), connect=(), carrier=None, measure=False):
        data = np.asarray(x, dtype=np.float32)
        if carrier is not None:
            data = np.stack([data, np.asarray(carrier[: len(data)], dtype=np.float32)], axis=1)
        key = (hash(data.tobytes()), uri, tuple(params), tuple(connect))
        if key not in self.peers:
            i, o = self.path("in"), self.path("peer")
            write_wav(i, data)
            cpu = run_measured(lv2file_cmd(uri, params, connect)(i, o), self.env)[0]
            self.peers[key] = (mono(o), cpu)
        y, cpu = self.peers[key]
        return (y, cpu) if measure else y


NATURAL_CORRECT = ["Voice_Mode=natu", "Pitch_Tracking=true", "Enable_Scale=true"]
NATURAL_SHIFT = ["Voice_Mode=natu", "Pitch_Tracking=true"]


def correction_rows(run, rows):
    """Steady tones off the note, the vibrato moved down and up a scale step,
    and the settling time after an onset."""
    for label, c in (("35 cents sharp", 35.0), ("20 cents flat", -20.0)):
        x = sung(steady(A3 * 2 ** (c / 1200)), 3.0)
        res = {}
        for name, y in (("Larkwell", run.lw(x, NATURAL_CORRECT, keys="48")), ("fat1", run.peer(x, FAT1))):
            t, hz, _ = pitch_track(y)
            e = np.abs(cents(hz[(t > 0.5) & (t < 2.8) & (hz > 0)], A3))
            res[name] = "%.2f / %.2f c" % (np.median(e), np.percentile(e, 95))
        rows.append(("Scale correction, steady tone " + label + ": median / p95 |error|", res["Larkwell"],
                     "fat1 " + res["fat1"]))

    # A in C major; key B below C is one scale step down (G), key D one step up (B).
    x = sung(vibrato(A3), 4.0)
    left = {}
    for name, keys, target in (("down", "47", A3 * 2 ** (-2 / 12)), ("up", "50", A3 * 2 ** (2 / 12))):
        y = run.lw(x, NATURAL_CORRECT, keys=keys)
        t, hz, _ = pitch_track(y, win=1024, hop=64)
        sel = (t > 0.6) & (t < 3.7) & (hz > 0)
        e = cents(hz[sel], target)
        left[name] = np.percentile(e, 98) - np.percentile(e, 2)
    t, hz, _ = pitch_track(x, win=1024, hop=64)
    sel = (t > 0.6) & (t < 3.7) & (hz > 0)
    e = cents(hz[sel], A3)
    rows.append(("Vibrato +-30 c at 5.5 Hz moved a step down / up: vibrato left, p-p",
                 "%.0f c / %.0f c of %.0f c" % (left["down"], left["up"], np.percentile(e, 98) - np.percentile(e, 2)),
                 "-"))

    # A sung line: five notes of C major, each off by up to 30 c, wandering
    # slowly (8 c at 0.7 Hz) with a light vibrato, gliding 40 ms between notes.
    notes = [(220.0, 25.0), (196.0, -18.0), (164.81, 12.0), (196.0, -28.0), (246.94, 20.0)]
    each = 0.8

    def line(t):
        k = np.minimum((t // each).astype(int), len(notes) - 1)
        c = np.array([n[1] for n in notes])[k] + 8 * np.sin(2 * np.pi * 0.7 * t) + 3 * np.sin(2 * np.pi * 5 * t)
        f = np.array([n[0] for n in notes])[k] * 2 ** (c / 1200)
        g = int(0.04 * FS)
        return np.convolve(np.pad(f, (g // 2, g - g // 2 - 1), mode="edge"), np.ones(g) / g, mode="valid")
    x = sung(line, each * len(notes))
    res = {}
    for name, y in (("Larkwell", run.lw(x, NATURAL_CORRECT, keys="48")), ("fat1", run.peer(x, FAT1))):
        t, hz, _ = pitch_track(y, win=1024, hop=64)
        e = []
        for k, (f0, _) in enumerate(notes):
            sel = (t > k * each + 0.15) & (t < (k + 1) * each - 0.05) & (hz > 0)
            e.extend(np.abs(cents(hz[sel], f0)))
        res[name] = "%.2f / %.2f c" % (np.median(e), np.percentile(e, 95))
    rows.append(("Scale correction, a sung line of 5 notes off by up to 30 c: median / p95 |error|", res["Larkwell"],
                 "fat1 " + res["fat1"]))

    # Drift and ripple of the corrected pitch on a long steady tone.
    x = sung(steady(A3 * 2 ** (35 / 1200)), 6.0)
    res = {}
    for name, y in (("Larkwell", run.lw(x, NATURAL_CORRECT, keys="48")), ("fat1", run.peer(x, FAT1))):
        t, hz, _ = pitch_track(y, win=1024, hop=64)
        sel = (t > 0.5) & (t < 5.8) & (hz > 0)
        c = cents(hz[sel], A3)
        rate = FS / 64

        def smooth(v, seconds):
            k = int(seconds * rate)
            return np.convolve(v, np.ones(k) / k, mode="valid")
        slow = smooth(c, 0.25)
        fast = c[: len(c) - int(0.05 * rate) + 1] - smooth(c, 0.05)
        res[name] = "%.2f c / %.2f c" % (np.max(slow) - np.min(slow), np.sqrt(np.mean(fast ** 2)))
    rows.append(("Corrected steady tone, 6 s: slow drift p-p (250 ms mean) / ripple rms", res["Larkwell"],
                 "fat1 " + res["fat1"]))

    x = sung(steady(A3 * 2 ** (35 / 1200)), 1.5, lead=0.5)
    res = {}
    for name, y in (("Larkwell", run.lw(x, NATURAL_CORRECT, keys="48")), ("fat1", run.peer(x, FAT1))):
        t, hz, _ = pitch_track(y, win=512, hop=32)
        ok = (hz > 0) & (np.abs(cents(hz, A3)) <= 10)
        sel = (t > 0.5) & (t < 1.9)
        tt, okk = t[sel], ok[sel]
        bad = np.nonzero(~okk)[0]
        settle = tt[bad[-1] + 1] if len(bad) and bad[-1] + 1 < len(tt) else (tt[0] if not len(bad) else np.nan)
        res[name] = 1000 * (settle - 0.5)
    rows.append(("Onset of a tone 35 c sharp until the output stays within 10 c", "%.0f ms" % res["Larkwell"],
                 "fat1 %.0f ms" % res["fat1"]))


def formant_rows(run, rows, voice):
    # A third of the input's length keeps the search affordable.
    x = voice[: 20 * FS]
    for st in (4, -5):
        best = None
        for fs in np.arange(0.25, 0.751, 1 / 32):
            y = run.lw(x, NATURAL_SHIFT + ["Formant_Shift=%.5f" % fs], keys=str(48 + st))
            err = envelope_error_db(x, y)
            if best is None or err < best[0]:
                best = (err, fs)
        rb = run.peer(x, RUBBERBAND, ["semitones:%d" % st, "formant:1"])
        rows.append(("NATURAL %+d st, best formant shift: LTAS envelope error" % st,
                     "%.1f dB (Formant_Shift %.3f)" % best, "Rubber Band %.1f dB" % envelope_error_db(x, rb)))


def click_rows(run, rows):
    x, times = click_train()
    lost_all, sd_all = {}, {}
    for st in range(-12, 13):
        y = run.lw(x, NATURAL_SHIFT, keys=str(48 + st))
        got = [v for v in find_clicks(y, times) if v is not None]
        lost_all[st] = len(times) - len(got)
        sd_all[st] = 1000 * np.std(got) if got else float("nan")
        if st == -5:
            spread = click_levels(y, times)
    rby = run.peer(x, RUBBERBAND, ["semitones:-5", "formant:1"])
    rb = [v for v in find_clicks(rby, times, 0.35) if v is not None]
    worst = max(lost_all, key=lambda s: lost_all[s])
    rows.append(("Click train over a quiet tone at -5 st: clicks lost, timing sd, level spread",
                 "%d of 16, %.1f ms, %.1f dB" % (lost_all[-5], sd_all[-5], spread),
                 "Rubber Band %d of 16, %.1f ms, %.1f dB" % (len(times) - len(rb), 1000 * np.std(rb) if rb else
                                                             float("nan"), click_levels(rby, times, 0.35))))
    rows.append(("Click train -12 ... +12 st: clicks lost in all / worst shift",
                 "%d / %d at %+d st (sd up to %.1f ms)" % (sum(lost_all.values()), lost_all[worst], worst,
                                                          np.nanmax(list(sd_all.values()))), "-"))


def image_rows(run, rows):
    """A 7938 Hz tone over a quiet 147 Hz one (the 54th harmonic: the periods
    the shifter cuts hold whole cycles of both) shifted -12 ... +12 st."""
    f = 7938.0
    t = np.arange(3 * FS) / FS
    x = 0.1 * np.sin(2 * np.pi * 147 * t) + 0.4 * np.sin(2 * np.pi * f * t)
    levels = {}
    for st in range(-12, 13):
        levels[st] = image_level_db(run.lw(x, NATURAL_SHIFT, keys=str(48 + st)), 2 ** (st / 12), f)
    worst = max(levels, key=lambda k: levels[k])
    rb = image_level_db(run.peer(x, RUBBERBAND, ["semitones:-5", "formant:1"]), 2 ** (-5 / 12), f, 1.5, 2.8)
    rows.append(("Images of a 7.9 kHz tone shifted -12 ... +12 st: at -5 st / worst, under the tone",
                 "%.0f dB / %.0f dB at %+d st" % (levels[-5], levels[worst], worst), "Rubber Band %.0f dB at -5 st" % rb))


def unison_rows(run, rows):
    """Stepped sines through NATURAL at unison at two input levels: what
    depends on the level comes from a level-dependent stage."""
    freqs = [83.0, 150.0, 310.0, 620.0, 1250.0, 2500.0, 5000.0]
    each = int(0.6 * FS)
    for amp in (0.5, 0.2):
        x = stepped_sines(freqs, amplitude=amp)
        y = run.lw(x, NATURAL_SHIFT, keys="48")
        lat = int(latency_ms(x, y) * FS / 1000)
        worst, worst_in, h3, h3_in = -300.0, -300.0, None, None
        for i, f in enumerate(freqs):
            a = i * each + int(0.2 * FS)
            nh, third = non_harmonic_db(y[a + lat: a + lat + int(0.35 * FS)], f)
            nh_in, third_in = non_harmonic_db(x[a: a + int(0.35 * FS)], f)
            worst, worst_in = max(worst, nh), max(worst_in, nh_in)
            if f == 83.0:
                h3, h3_in = third, third_in
        rows.append(("NATURAL at unison, sines at %.0f dBFS: worst non-harmonic / 3rd harmonic of 83 Hz"
                     % (20 * np.log10(amp)), "%.0f dB / %.0f dB" % (worst, h3),
                     "input %.0f dB / %.0f dB" % (worst_in, h3_in)))


def vocoder_rows(run, rows, voice):
    x = voice[: 20 * FS]
    t = np.arange(len(x)) / FS
    buzz = sum(np.sin(2 * np.pi * k * 110 * t) / k for k in range(1, 40)) * 0.2
    low = [(100, 125), (125, 160), (160, 200), (200, 250)]
    high = [(2000, 2500), (2500, 3150), (3150, 4000)]

    def measure(y):
        cs, lags = [], []
        for lo, hi in low + high:
            c, lag = best_lag_corr(band_envelope(x, lo, hi), band_envelope(y, lo, hi), 150)
            cs.append(c)
            lags.append(lag)
        n = len(low)
        return (min(cs[:n]), max(cs[:n]), min(lags[:n]) - np.median(lags[n:]),
                max(lags[:n]) - np.median(lags[n:]))

    calf = measure(run.peer(x, CALF_VOCODER, ["bands:3"], ["2:in_l", "2:in_r", "1:sidechain", "1:sidechain2"],
                            carrier=buzz))
    for mode, name in (("robo", "ROBOT"), ("brea", "BREATH")):
        m = measure(run.lw(x, ["Voice_Mode=" + mode, "Pitch_Tracking=true"], keys="48"))
        rows.append(("%s band-envelope correlation, 100-250 Hz bands" % name, "%.2f-%.2f" % m[:2],
                     "Calf %.2f-%.2f" % calf[:2]))
        rows.append(("%s delay of the 100-250 Hz bands behind 2-4 kHz" % name, "%.0f-%.0f ms" % m[2:],
                     "Calf %.0f-%.0f ms" % calf[2:]))


PHRASES = [("en+f3", "Are you ready? Stop! Go! Back to the start. Peter Piper picked a peck of pickled peppers."),
           ("en+m3", "We are the robots. Resistance is futile. Hello, world, how are you today?"),
           ("en+f2", "Ooh, aah, eee. My name is Larkwell and I sing all day long."),
           ("en", "Yeah! Wow! All of the lights are on, and everybody knows it."),
           ("en+f4", "Do you hear the people sing? Singing the song of angry men."),
           ("en+m1", "Oh no, not again. Why is the sky so blue and the grass so green?")]


def worst_peak(run, inputs, settings, gain_db=0.0):
    """The highest peak (dBFS, less gain_db) and the samples at the output
    limit over renders of the inputs at the start preset, each input raised
    by gain_db."""
    peak, limited = -300.0, 0
    for x in inputs:
        y = run.lw(x * 10 ** (gain_db / 20), settings, plain=False)
        peak = max(peak, 20 * np.log10(np.max(np.abs(y)) + 1e-20) - gain_db)
        limited += int(np.sum(np.abs(y) >= 0.9999))
    return peak, limited


def level_rows(run, rows, voice, work):
    """Every voice at its default settings (the start preset of a fresh
    install) on seven spoken phrases, each scaled to -6 dBFS. The output
    stage hard-limits at full scale, so a render at -6 dBFS shows the real
    peak and the samples that hit the limit; a render 10 dB lower without the
    start preset's auto gain (which levels loud passages and lifts quiet ones
    by up to 1.2 dB), raised by 10 dB, shows what the voice itself would
    reach without the limit. A steady sung vowel is hotter than speech at the
    same peak (about -11 dBFS RMS), and puts its level into a few bands."""
    phrases = [voice]
    for k, (v, text) in enumerate(PHRASES):
        raw, path = os.path.join(work, "phrase%d.raw.wav" % k), os.path.join(work, "phrase%d.wav" % k)
        subprocess.run(["espeak-ng", "-v", v, "-s", "150", "-w", raw, text], check=True)
        subprocess.run(["sox", raw, "-r", str(FS), "-e", "floating-point", "-b", "32", path], check=True)
        phrases.append(mono(path))
    speech = [p * (0.5 / np.max(np.abs(p))) for p in phrases]  # -6 dBFS
    vowels = [sung(vibrato(f0, 20.0), 1.5) * (0.5 / 0.4) for f0 in (110.0, 220.0)]
    real, linear, limited, hot = [], [], [], []
    for mode, name in (("natu", "NATURAL"), ("brea", "BREATH"), ("robo", "ROBOT"), ("desi", "DESIGNER")):
        settings = ["Voice_Mode=" + mode]
        peak, at_limit = worst_peak(run, speech, settings)
        real.append("%s %+.1f" % (name, peak))
        limited.append("%s %d" % (name, at_limit))
        linear.append("%s %+.1f" % (name, worst_peak(run, speech, settings + ["Auto_Gain=0"], -10.0)[0]))
        hot.append("%s %+.1f (%d)" % ((name,) + worst_peak(run, vowels, settings)))
    rows.append(("Peak (dBFS) at default settings, -6 dBFS speech (%d phrases)" % len(phrases), ", ".join(real), "-"))
    rows.append(("Samples at the output limit, same renders", ", ".join(limited), "-"))
    rows.append(("Peak without auto gain and limit (render 10 dB lower, +10 dB)", ", ".join(linear), "-"))
    rows.append(("Sung 'ah' at -6 dBFS, 110 and 220 Hz: peak (samples at the limit)", ", ".join(hot), "-"))


def cost_rows(run, rows, voice):
    x = voice[: 30 * FS]
    _, cpu = run.lw(x, NATURAL_CORRECT, keys="48", measure=True)
    _, pcpu = run.peer(x, FAT1, measure=True)
    t = np.arange(3 * FS) / FS
    g = 0.3 * np.sin(2 * np.pi * A3 * t) + 0.1 * np.sin(2 * np.pi * 2 * A3 * t)
    g[:FS] = 0
    g[2 * FS:] = 0
    lat = latency_ms(g, run.lw(g, NATURAL_CORRECT, keys="48"))
    plat = latency_ms(g, run.peer(g, FAT1))
    rows.append(("NATURAL with scale correction, one voice: CPU / latency",
                 "%.2fx fat1 / %.0f ms" % (cpu / pcpu, lat), "fat1 1x / %.0f ms" % plat))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.environ.get("LARKWELL_BUILD_DIR", "build"),
                    help="build folder, or the path of a larkwell-render")
    ap.add_argument("--before", default="", help="another build folder or larkwell-render, measured in the same "
                    "run and shown in a column of its own")
    ap.add_argument("--only", default="", help="comma-separated groups: correct,images,formant,clicks,unison,"
                    "vocoder,level,cost")
    args = ap.parse_args()
    ensure_packages()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    work = tempfile.mkdtemp(prefix="lwquality-")
    try:
        run = Runner(root, args.build, work)
        renders = [render_of(root, args.before)] if args.before else []
        renders.append(run.render)
        vpath = os.path.join(work, "voice.wav")
        make_voice(vpath, 60.0, work)
        voice = mono(vpath)
        groups = [g for g in args.only.split(",") if g] or ["correct", "images", "formant", "clicks", "unison",
                                                              "vocoder", "level", "cost"]
        columns = []
        for render in renders:
            run.render = render
            rows = []
            for g in groups:
                {"correct": lambda: correction_rows(run, rows),
                 "images": lambda: image_rows(run, rows),
                 "formant": lambda: formant_rows(run, rows, voice),
                 "clicks": lambda: click_rows(run, rows),
                 "unison": lambda: unison_rows(run, rows),
                 "vocoder": lambda: vocoder_rows(run, rows, voice),
                 "level": lambda: level_rows(run, rows, voice, work),
                 "cost": lambda: cost_rows(run, rows, voice)}[g]()
            columns.append(rows)
        heads = ["Larkwell before", "Larkwell after"] if args.before else ["Larkwell"]
        table = [[r[0]] + [c[i][1] for c in columns] + [r[2]] for i, r in enumerate(columns[-1])]
        widths = [max(len(r[k]) for r in table + [["What"] + heads + [""]]) for k in range(len(heads) + 1)]
        print()
        print(" | ".join("%-*s" % (w, h) for w, h in zip(widths, ["What"] + heads)) + " | Best peer / reference")
        print("-" * (sum(widths) + 3 * len(widths) + 24))
        for r in table:
            print(" | ".join("%-*s" % (w, v) for w, v in zip(widths, r[:-1])) + " | " + r[-1])
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
