"""Inputs and measurements for bench/quality.py: sung tones, click trains
and stepped sines, a frame-wise pitch track, spectral envelopes, band
envelopes, clicks, non-harmonic products and images."""

import numpy as np

from peerlib import FS, read_wav

A3 = 220.0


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


def click_levels(y, times, window=0.15):
    """Spread (dB, highest less lowest) of the clicks' peaks in the output."""
    env = np.abs(y)
    p = [np.max(env[int(t * FS):int((t + window) * FS)]) for t in times]
    return 20 * np.log10(max(p) / max(min(p), 1e-20))


def image_level_db(y, ratio, f, start=1.0, end=2.5):
    """Strongest image of the tone f read at speed ratio (at ratio x (m fs +- f),
    folded), in dB under the shifted tone ratio x f."""
    seg = y[int(start * FS):int(end * FS)]
    s = np.abs(np.fft.rfft(seg * np.kaiser(len(seg), 16)))
    freqs = np.fft.rfftfreq(len(seg), 1 / FS)

    def peak(c, width):
        sel = np.abs(freqs - c) < width
        return np.max(s[sel]) if np.any(sel) else 0.0
    tone = peak(ratio * f, 10)
    worst = -300.0
    for m in (1, 2):
        for sign in (-1, 1):
            c = (ratio * (m * FS + sign * f)) % FS
            c = min(c, FS - c)
            if abs(c - ratio * f) > 0.05 * ratio * f and c > 100:
                worst = max(worst, 20 * np.log10(peak(c, 25) / tone + 1e-20))
    return worst
