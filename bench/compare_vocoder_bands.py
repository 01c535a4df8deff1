#!/usr/bin/env python3
"""How closely each band of a 24-band vocoder follows the voice, with a fixed
carrier: the voice-like test phrase (three times over) on a 110 Hz buzz and
on white noise, through BREATH's and DESIGNER's vocoder (bench_vocoder_bands)
and through Calf's Vocoder at 24 bands (lv2file), in one run.

Both outputs and the voice are split into the same bands (the edges of our
bank: below 80 Hz, 22 bands up to 7 kHz, above), brick-wall in the
frequency domain; each band's envelope is the magnitude of its analytic
signal, smoothed over 10 ms and read every 5 ms. The figure per band is the
Pearson correlation of the output's envelope with the voice's, at the best
lag between 0 and 60 ms (each vocoder has its own delay). Bands the buzz
does not reach (no harmonic of 110 Hz inside) are shown as '-'.

Usage: compare_vocoder_bands.py [--build build]"""

import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peerlib import FS, ensure_packages, lv2file_cmd, read_wav, write_wav  # noqa: E402

CALF = "http://calf.sourceforge.net/plugins/Vocoder"
HOP = int(0.005 * FS)
SMOOTH = int(0.010 * FS)
MAX_LAG = 12  # hops: 60 ms


def edges():
    e = [80.0 * (7000.0 / 80.0) ** (k / 22.0) for k in range(23)]
    return [0.0] + e + [FS / 2]


def band_envelopes(x, bands):
    spectrum = np.fft.rfft(x)
    freqs = np.fft.rfftfreq(len(x), 1.0 / FS)
    out = []
    for lo, hi in bands:
        s = np.where((freqs >= lo) & (freqs < hi), spectrum, 0)
        # The analytic signal: positive frequencies doubled, its magnitude
        # the band's envelope.
        analytic = np.fft.ifft(np.concatenate([2 * s, np.zeros(len(x) - len(s))]))[:len(x)]
        # A 10 ms moving average (a running sum), read every 5 ms.
        c = np.concatenate([[0.0], np.cumsum(np.abs(analytic))])
        env = (c[SMOOTH:] - c[:-SMOOTH]) / SMOOTH
        out.append(env[::HOP])
    return out


def best_correlation(voice, output):
    best = -1.0
    for lag in range(MAX_LAG + 1):
        a = voice[:len(voice) - lag] if lag else voice
        b = output[lag:]
        n = min(len(a), len(b))
        if np.std(a[:n]) == 0 or np.std(b[:n]) == 0:
            continue
        best = max(best, float(np.corrcoef(a[:n], b[:n])[0, 1]))
    return best


def read_f32(path):
    return np.fromfile(path, dtype="<f4").astype(np.float64)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.environ.get("LARKWELL_BUILD_DIR", "build"))
    args = ap.parse_args()
    ensure_packages()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bench = os.path.join(root, args.build, "bench", "bench_vocoder_bands")
    work = tempfile.mkdtemp(prefix="lwvocbands-")
    subprocess.run([bench, "--benchmark_min_time=0"], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, LW_VOCODER_DIR=work))
    voice = read_f32(os.path.join(work, "voice.f32"))
    e = edges()
    bands = list(zip(e[:-1], e[1:]))
    voice_env = band_envelopes(voice, bands)
    calf = lv2file_cmd(CALF, ["bands:3"], ["2:in_l", "2:in_r", "1:sidechain", "1:sidechain2"])
    for name in ("buzz", "noise"):
        carrier = read_f32(os.path.join(work, "carrier-" + name + ".f32"))
        ours = read_f32(os.path.join(work, "ours-" + name + ".f32"))
        stereo, peer = os.path.join(work, name + "-in.wav"), os.path.join(work, name + "-calf.wav")
        write_wav(stereo, np.stack([voice, carrier], axis=1).astype(np.float32))
        subprocess.run(calf(stereo, peer), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        theirs = read_wav(peer)[0][:, 0].astype(np.float64)[:len(voice)]
        ours_env, theirs_env = band_envelopes(ours, bands), band_envelopes(theirs, bands)
        print(f"carrier {name}: envelope correlation with the voice per band")
        print(f"{'band':>4} {'Hz':>12} {'ours':>6} {'Calf':>6}")
        worst = [1.0, 1.0]
        for b, (lo, hi) in enumerate(bands):
            reached = name != "buzz" or any(lo <= 110 * k < hi for k in range(1, 40))
            if not reached:
                print(f"{b:>4} {lo:>5.0f}-{hi:<6.0f} {'-':>6} {'-':>6}")
                continue
            o = best_correlation(voice_env[b], ours_env[b])
            t = best_correlation(voice_env[b], theirs_env[b])
            worst = [min(worst[0], o), min(worst[1], t)]
            print(f"{b:>4} {lo:>5.0f}-{hi:<6.0f} {o:>6.2f} {t:>6.2f}{'  <' if o < t else ''}")
        print(f"lowest: ours {worst[0]:.2f}, Calf {worst[1]:.2f}\n")


if __name__ == "__main__":
    main()
