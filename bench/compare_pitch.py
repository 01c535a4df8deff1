#!/usr/bin/python3
"""Pitch-tracking accuracy of CAutoTune beside aubio's YIN, same signals, same run.

Renders harmonic-rich synthetic tones at 44100 Hz into a temporary folder
under /tmp (removed afterwards), runs

  * CAutoTune through `bench_pitch --track` (one estimate per 128-sample block),
  * aubio: `aubiopitch -i $I -p yinfast -B 2048 -H 128` (apt: aubio-tools),

and prints the error in cents against the known pitch: median and 95th
percentile of |error|, once at the times each tracker reports and once after
shifting each tracker's output by its own best constant delay (found on the
glides), which separates latency from accuracy. Frames where aubio reports
no pitch (0 Hz) are counted as unvoiced and left out of its statistics.

Usage: /usr/bin/python3 bench/compare_pitch.py [--bench build/bench/bench_pitch]
Needs Debian's python3-numpy.
"""

import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import wave

import numpy as np

FS = 44100
HERE = os.path.dirname(os.path.abspath(__file__))


def tone(freq_of_t, seconds, amplitude=0.5, harmonics=40):
    """Harmonics 1/k (a band-limited sawtooth) on a continuous phase."""
    n = int(seconds * FS)
    t = np.arange(n) / FS
    f = freq_of_t(t)
    phase = 2 * np.pi * np.cumsum(f) / FS
    x = np.zeros(n)
    for k in range(1, harmonics + 1):
        alive = k * f < 0.45 * FS  # drop a harmonic before it would alias
        x += np.where(alive, np.sin(k * phase) / k, 0.0)
    x *= amplitude / np.max(np.abs(x))
    fade = min(n, int(0.01 * FS))
    x[:fade] *= np.linspace(0, 1, fade)
    return x


def steady(f0):
    return lambda t: np.full_like(t, f0)


def vibrato(f0, rate=5.5, cents=50):
    return lambda t: f0 * 2 ** (cents / 1200 * np.sin(2 * np.pi * rate * t))


def glide(f0, hold=0.5, seconds=2.0):
    # Hold, one octave up in `seconds` (exponential in frequency), hold.
    return lambda t: f0 * 2 ** (np.clip(t - hold, 0, seconds) / seconds)


# name, pitch function, duration, evaluation window (s)
SIGNALS = [
    ("steady 110 Hz", steady(110), 3.0, (0.3, 2.9)),
    ("steady 220 Hz", steady(220), 3.0, (0.3, 2.9)),
    ("steady 440 Hz", steady(440), 3.0, (0.3, 2.9)),
    ("vibrato 220 Hz", vibrato(220), 3.0, (0.3, 2.9)),
    ("vibrato 440 Hz", vibrato(440), 3.0, (0.3, 2.9)),
    ("glide 110-220 Hz", glide(110), 3.0, (0.5, 2.5)),
    ("glide 220-440 Hz", glide(220), 3.0, (0.5, 2.5)),
]


def write_signal(folder, name, x):
    pcm = np.round(np.clip(x, -1, 1) * 32767).astype(np.int16)
    wav = os.path.join(folder, name + ".wav")
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(FS)
        w.writeframes(pcm.tobytes())
    raw = os.path.join(folder, name + ".f32")
    (pcm.astype(np.float32) / 32768).tofile(raw)
    return wav, raw


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def run_ours(bench, raw, folder, name):
    out = os.path.join(folder, name + ".lw.txt")
    c0 = child_cpu()
    subprocess.run([bench, "--track", raw, out, str(FS)], check=True)
    cpu = child_cpu() - c0
    d = np.loadtxt(out, ndmin=2)
    return d[:, 0], d[:, 1], cpu


def run_aubio(wav):
    c0 = child_cpu()
    p = subprocess.run(["aubiopitch", "-i", wav, "-p", "yinfast", "-B", "2048", "-H", "128"],
                       check=True, capture_output=True, text=True)
    cpu = child_cpu() - c0
    d = np.array([[float(v) for v in line.split()] for line in p.stdout.splitlines() if line.strip()])
    return d[:, 0], d[:, 1], cpu


def cents_errors(times, hz, pitch, window, delay):
    """|error| in cents in the window; the estimate at time t is taken to
    describe the signal at t - delay. Unvoiced (<= 0 Hz) frames dropped."""
    keep = (times >= window[0]) & (times <= window[1])
    t, f = times[keep], hz[keep]
    voiced = f > 0
    truth = pitch(np.maximum(t[voiced] - delay, 0))
    return np.abs(1200 * np.log2(f[voiced] / truth)), int(np.count_nonzero(~voiced))


def best_delay(tracks):
    """The constant delay (0 ... 100 ms) that minimises the median error over
    the glides."""
    best, best_err = 0.0, None
    for delay in np.arange(0, 0.1005, 0.0005):
        errs = np.concatenate([cents_errors(t, h, p, w, delay)[0] for t, h, p, w in tracks])
        m = np.median(errs)
        if best_err is None or m < best_err:
            best, best_err = delay, m
    return best


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bench", default=os.path.join(HERE, "..", "build", "bench", "bench_pitch"))
    args = ap.parse_args()
    if not shutil.which("aubiopitch"):
        sys.exit("aubiopitch not found: apt-get install aubio-tools")
    if not os.access(args.bench, os.X_OK):
        sys.exit(f"{args.bench} not built: cmake --build build --target bench_pitch")

    folder = tempfile.mkdtemp(prefix="lw_pitch_", dir="/tmp")
    try:
        results = []
        cpu = {"CAutoTune": 0.0, "aubio yinfast": 0.0}
        audio_seconds = 0.0
        for i, (name, pitch, seconds, window) in enumerate(SIGNALS):
            wav, raw = write_signal(folder, f"s{i}", tone(pitch, seconds))
            audio_seconds += seconds
            t_lw, f_lw, c_lw = run_ours(args.bench, raw, folder, f"s{i}")
            t_au, f_au, c_au = run_aubio(wav)
            cpu["CAutoTune"] += c_lw
            cpu["aubio yinfast"] += c_au
            results.append((name, pitch, window, {"CAutoTune": (t_lw, f_lw), "aubio yinfast": (t_au, f_au)}))

        trackers = ["CAutoTune", "aubio yinfast"]
        delays = {}
        for tr in trackers:
            glides = [(r[3][tr][0], r[3][tr][1], r[1], r[2]) for r in results if r[0].startswith("glide")]
            delays[tr] = best_delay(glides)

        head = f"{'signal':<18} {'tracker':<14} {'median':>7} {'p95':>7}   {'median':>7} {'p95':>7}  {'unvoiced':>8}"
        print("Pitch error, |cents|: at the reported times | after each tracker's best constant delay")
        print(f"(CAutoTune delay {1000 * delays['CAutoTune']:.1f} ms, "
              f"aubio delay {1000 * delays['aubio yinfast']:.1f} ms, found on the glides)")
        print(head)
        print("-" * len(head))
        for name, pitch, window, tracks in results:
            for tr in trackers:
                t, h = tracks[tr]
                raw_err, unvoiced = cents_errors(t, h, pitch, window, 0.0)
                aligned, _ = cents_errors(t, h, pitch, window, delays[tr])
                print(f"{name:<18} {tr:<14} {np.median(raw_err):7.1f} {np.percentile(raw_err, 95):7.1f}   "
                      f"{np.median(aligned):7.1f} {np.percentile(aligned, 95):7.1f}  {unvoiced:8d}")
        print("-" * len(head))
        print(f"whole-process CPU s per audio s (incl. file I/O, start-up): "
              f"CAutoTune {cpu['CAutoTune'] / audio_seconds:.4f}, aubio {cpu['aubio yinfast'] / audio_seconds:.4f}; "
              f"per-block throughput: build/bench/bench_pitch")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
