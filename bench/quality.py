#!/usr/bin/python3
"""Sound quality of the voices beside the peers, measured on generated inputs in one run.

Renders the same inputs through Larkwell (larkwell-render) and through the
peers that do the same job (x42-autotune fat1, Rubber Band R3 with formants
kept, Calf Vocoder 24 bands), measures and prints one table:

  * scale correction of a steady sung tone 35 cents sharp / 20 cents flat:
    median and p95 of |output pitch - note| in cents;
  * a vibrato tone (+-30 c at 5.5 Hz) moved down / up a scale step with
    correction on: vibrato left in the output, peak to peak;
  * time from the tone's onset until the corrected output stays within 10 c;
  * NATURAL +4 / -5 st with the best-fitting formant shift: long-term average
    spectral-envelope error against the input (third-octave bands, level
    removed);
  * a click train shifted -12 ... +12 st: clicks lost and timing spread;
  * NATURAL at unison on stepped sines: worst non-harmonic product, and the
    3rd harmonic of an 83 Hz tone;
  * ROBOT and BREATH: band-envelope correlation with the voice in the
    100-250 Hz bands, and the delay of those bands behind the 2-4 kHz bands;
  * every voice at its default settings on a -6 dBFS spoken phrase: peak;
  * NATURAL with scale correction: CPU per audio second and latency.

Run on demand (not by CI):  /usr/bin/python3 bench/quality.py [--build DIR]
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
                     make_voice, read_wav, run_measured, write_wav)

A3 = 220.0
FAT1 = "http://gareus.org/oss/lv2/fat1"
RUBBERBAND = "http://breakfastquay.com/rdf/lv2-rubberband-r3#mono"
CALF_VOCODER = "http://calf.sourceforge.net/plugins/Vocoder"


# --- inputs ----------------------------------------------------------------------------------

def sung(freq_of_t, seconds, amplitude=0.4, lead=0.0):
    """A sung vowel: harmonics up to 8 kHz shaped by three formants (an 'ah'),
    on a continuous phase; `lead` seconds of silence before it."""
    n = int(seconds * FS)
    t = np.arange(n) / FS
    f = freq_of_t(t)
    phase = 2 * np.pi * np.cumsum(f) / FS
    x = np.zeros(n)
    for k in range(1, 60):
        fk = k * np.mean(f)
        if fk > 8000:
            break
        g = sum(a / (1 + ((fk - c) / bw) ** 2) for c, bw, a in ((700, 110, 1.0), (1220, 120, 0.5),
                                                               (2600, 160, 0.25)))
        x += (0.05 + g) / k ** 0.5 * np.sin(k * phase)
    x *= amplitude / np.max(np.abs(x))
    fade = int(0.01 * FS)
    x[:fade] *= np.linspace(0, 1, fade)
    x[-fade:] *= np.linspace(1, 0, fade)
    return np.concatenate([np.zeros(int(lead * FS)), x])


def steady(f0):
    return lambda t: np.full_like(t, f0)


def vibrato(f0, cents=30.0, rate=5.5):
    return lambda t: f0 * 2 ** (cents / 1200 * np.sin(2 * np.pi * rate * t))


def click_train(count=16, spacing=0.25, lead=0.5):
    """Clicks (a short ringing burst each) at known times over a quiet sung
    tone: a shifter skips and repeats that tone's periods, and the tone keeps
    the noise gate open, so what happens to the clicks is the voice's doing."""
    n = int((lead + count * spacing + 0.5) * FS)
    t = np.arange(n) / FS
    ph = 2 * np.pi * 147 * t
    x = 0.05 * (np.sin(ph) + 0.5 * np.sin(2 * ph) + 0.3 * np.sin(3 * ph))
    times = lead + spacing * np.arange(count)
    ring = 0.8 * np.exp(-np.arange(64) / 8.0) * np.cos(np.pi * np.arange(64) / 4)
    for c in times:
        i = int(c * FS)
        x[i:i + 64] += ring
    return x, times


def stepped_sines(freqs, each=0.6, amplitude=0.5):
    n = int(each * FS)
    t = np.arange(n) / FS
    return np.concatenate([amplitude * np.sin(2 * np.pi * f * t) for f in freqs])


# --- analysis --------------------------------------------------------------------------------

def pitch_track(x, win=1536, hop=128, fmin=60.0, fmax=1000.0):
    """Frame-wise fundamental (normalised square difference function with
    parabolic refinement); returns (centre times, Hz, clarity)."""
    times, hz, clar = [], [], []
    lo, hi = int(FS / fmax), min(int(FS / fmin), win // 2)
    for s in range(0, len(x) - win, hop):
        f = x[s:s + win] - np.mean(x[s:s + win])
        spectrum = np.fft.rfft(f, 2 * win)
        r = np.fft.irfft(spectrum * np.conj(spectrum))[:win]
        cs = np.concatenate([[0.0], np.cumsum(f ** 2)])
        tau = np.arange(win)
        m = cs[win - tau] + (cs[win] - cs[tau])
        nsdf = 2 * r / (m + 1e-20)
        seg = nsdf[lo:hi]
        if len(seg) < 3 or np.max(seg) < 0.5:
            times.append((s + win / 2) / FS)
            hz.append(0.0)
            clar.append(0.0)
            continue
        # First peak that comes close to the highest (avoids octave errors).
        top = np.max(seg)
        k = lo + int(np.argmax(seg > 0.9 * top))
        while k + 1 < hi and nsdf[k + 1] > nsdf[k]:
            k += 1
        a, b, c = nsdf[k - 1], nsdf[k], nsdf[k + 1]
        den = a - 2 * b + c
        shift = 0.5 * (a - c) / den if den != 0 else 0.0
        times.append((s + win / 2) / FS)
        hz.append(FS / (k + shift))
        clar.append(b)
    return np.array(times), np.array(hz), np.array(clar)


def cents(hz, ref):
    return 1200 * np.log2(np.maximum(hz, 1e-9) / ref)


def mono(path):
    return read_wav(path)[0][:, 0].astype(np.float64)


def third_octave_ltas(x, lo=150.0, hi=6000.0):
    """Long-term average level in third-octave bands (dB)."""
    n = 4096
    frames = [x[s:s + n] * np.hanning(n) for s in range(0, len(x) - n, n // 2)]
    p = np.mean([np.abs(np.fft.rfft(f)) ** 2 for f in frames], axis=0)
    freqs = np.fft.rfftfreq(n, 1 / FS)
    centres = lo * 2 ** (np.arange(0, np.log2(hi / lo) * 3 + 1) / 3)
    out = []
    for c in centres:
        sel = (freqs >= c * 2 ** (-1 / 6)) & (freqs < c * 2 ** (1 / 6))
        out.append(10 * np.log10(np.sum(p[sel]) + 1e-20))
    return np.array(out)


def envelope_error_db(ref, out):
    a, b = third_octave_ltas(ref), third_octave_ltas(out)
    d = b - a
    d -= np.mean(d)
    return float(np.sqrt(np.mean(d ** 2)))


def band_envelope(x, lo, hi, rate=1000):
    """Envelope of x in lo..hi Hz (FFT band pass, magnitude, 10 ms smoothing),
    sampled at `rate` Hz."""
    n = len(x)
    spectrum = np.fft.rfft(x)
    freqs = np.fft.rfftfreq(n, 1 / FS)
    spectrum[(freqs < lo) | (freqs >= hi)] = 0
    y = np.fft.irfft(spectrum, n)
    step = FS // rate
    e = np.abs(y)
    k = int(0.01 * FS)
    e = np.convolve(e, np.ones(k) / k, mode="same")
    return e[::step]


def best_lag_corr(ref, out, max_lag):
    best = (-2.0, 0)
    for lag in range(0, max_lag + 1):
        a = ref[: len(ref) - lag]
        b = out[lag: lag + len(a)]
        if np.std(a) == 0 or np.std(b) == 0:
            continue
        c = float(np.corrcoef(a, b)[0, 1])
        if c > best[0]:
            best = (c, lag)
    return best


def find_clicks(y, times, window=0.15):
    """For each input click: the delay of the output's strongest peak within
    `window` after it, or None when that peak is under a quarter of the
    loudest click's (the click is lost)."""
    env = np.abs(y)
    peaks = []
    for t in times:
        a = int(t * FS)
        seg = env[a:a + int(window * FS)]
        i = int(np.argmax(seg)) if len(seg) else 0
        peaks.append((seg[i] if len(seg) else 0.0, i / FS))
    loudest = max(p for p, _ in peaks)
    return [d if p >= 0.25 * loudest else None for p, d in peaks]


def non_harmonic_db(x, f0):
    """(worst non-harmonic peak, 3rd harmonic) in dB relative to the fundamental
    of a steady tone."""
    n = len(x)
    w = np.kaiser(n, 16)  # side lobes far below what is measured
    s = np.abs(np.fft.rfft(x * w))
    freqs = np.fft.rfftfreq(n, 1 / FS)
    bin_hz = freqs[1]
    fund = np.max(s[np.abs(freqs - f0) < 3 * bin_hz])
    mask = np.ones_like(s, dtype=bool)
    for k in range(1, int(FS / 2 / f0) + 1):
        mask &= np.abs(freqs - k * f0) > max(8 * bin_hz, 0.01 * k * f0)
    mask &= freqs > 20
    worst = np.max(s[mask]) if np.any(mask) else 1e-20
    h3 = np.max(s[np.abs(freqs - 3 * f0) < 3 * bin_hz])
    return 20 * np.log10(worst / fund + 1e-20), 20 * np.log10(h3 / fund + 1e-20)


# --- runs ------------------------------------------------------------------------------------

class Runner:
    def __init__(self, root, build, work):
        self.render = os.path.join(root, build, "tools", "render", "larkwell-render")
        if not os.access(self.render, os.X_OK):
            env = dict(os.environ, LARKWELL_BUILD_DIR=build)
            subprocess.run([os.path.join(root, "scripts", "build.sh"), "larkwell-render"], check=True, env=env)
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
        i, o = self.path("in"), self.path("peer")
        data = np.asarray(x, dtype=np.float32)
        if carrier is not None:
            data = np.stack([data, np.asarray(carrier[: len(data)], dtype=np.float32)], axis=1)
        write_wav(i, data)
        cpu = run_measured(lv2file_cmd(uri, params, connect)(i, o), self.env)[0]
        y = mono(o)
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
        got = [v for v in find_clicks(run.lw(x, NATURAL_SHIFT, keys=str(48 + st)), times) if v is not None]
        lost_all[st] = len(times) - len(got)
        sd_all[st] = 1000 * np.std(got) if got else float("nan")
    rb = [v for v in find_clicks(run.peer(x, RUBBERBAND, ["semitones:-5", "formant:1"]), times, 0.35)
          if v is not None]
    worst = max(lost_all, key=lambda s: lost_all[s])
    rows.append(("Click train over a quiet tone at -5 st: clicks lost, timing sd",
                 "%d of 16, %.1f ms" % (lost_all[-5], sd_all[-5]),
                 "Rubber Band %d of 16, %.1f ms" % (len(times) - len(rb), 1000 * np.std(rb) if rb else float("nan"))))
    rows.append(("Click train -12 ... +12 st: clicks lost in all / worst shift",
                 "%d / %d at %+d st (sd up to %.1f ms)" % (sum(lost_all.values()), lost_all[worst], worst,
                                                          np.nanmax(list(sd_all.values()))), "-"))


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
    ap.add_argument("--build", default=os.environ.get("LARKWELL_BUILD_DIR", "build"))
    ap.add_argument("--only", default="", help="comma-separated groups: correct,formant,clicks,unison,vocoder,"
                    "level,cost")
    args = ap.parse_args()
    ensure_packages()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    work = tempfile.mkdtemp(prefix="lwquality-")
    try:
        run = Runner(root, args.build, work)
        vpath = os.path.join(work, "voice.wav")
        make_voice(vpath, 60.0, work)
        voice = mono(vpath)
        groups = [g for g in args.only.split(",") if g] or ["correct", "formant", "clicks", "unison", "vocoder",
                                                              "level", "cost"]
        rows = []
        for g in groups:
            {"correct": lambda: correction_rows(run, rows),
             "formant": lambda: formant_rows(run, rows, voice),
             "clicks": lambda: click_rows(run, rows),
             "unison": lambda: unison_rows(run, rows),
             "vocoder": lambda: vocoder_rows(run, rows, voice),
             "level": lambda: level_rows(run, rows, voice, work),
             "cost": lambda: cost_rows(run, rows, voice)}[g]()
        w0 = max(len(r[0]) for r in rows)
        w1 = max(len(r[1]) for r in rows + [("", "Larkwell")])
        print()
        print("%-*s | %-*s | %s" % (w0, "What", w1, "Larkwell", "Best peer / reference"))
        print("-" * (w0 + w1 + 30))
        for r in rows:
            print("%-*s | %-*s | %s" % (w0, r[0], w1, r[1], r[2]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
