#!/usr/bin/python3
"""Soak: renders an hour of audio (by default) through every voice with random
automation of all 57 parameters, odd block sizes and host rates, and reports
per run the non-finite samples (must be 0), what a sanitizer build printed (run
it with BUILD_DIR=build-asan: must be nothing) and the CPU per audio second, so
drift over time shows.

Usage: bench/soak.py [MINUTES_OF_AUDIO] [BUILD_DIR]   (Debian's python3, numpy, sox)"""
import os
import random
import struct
import subprocess
import sys
import tempfile

import numpy as np

minutes = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0
build = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("BUILD_DIR", "build")
render = os.path.join(build, "tools/render/larkwell-render")
listing = subprocess.run([render, "--list-settings"], check=True, capture_output=True, text=True).stdout
addresses = []
for line in listing.split("Host parameters")[1].splitlines()[1:]:
    code, rest = line.split("  ", 1)
    lo, hi = rest.rsplit(", ", 1)[1].split(" to ")
    addresses.append((code, float(lo), float(hi)))
assert len(addresses) == 57, len(addresses)

voices = ["natu", "brea", "robo", "desi", "test"]
rates = [8000, 22050, 44100, 48000, 96000]
blocks = [1, 7, 64, 333, 1000, 4096]
run_seconds = 150.0
runs = max(1, int(round(minutes * 60 / run_seconds)))
rng = random.Random(1)


def read_float_wav(path):
    data = open(path, "rb").read()
    i = 12
    while i < len(data):
        chunk, n = data[i:i + 4], struct.unpack("<I", data[i + 4:i + 8])[0]
        if chunk == b"data":
            return np.frombuffer(data[i + 8:i + 8 + n], "<f4")
        i += 8 + n + (n & 1)
    return np.zeros(0, "<f4")


print(f"{runs} runs of {run_seconds:.0f} s: voice, host rate, block, automation points, "
      "non-finite samples, sanitizer lines, CPU s per audio s")
total_bad = 0
with tempfile.TemporaryDirectory() as tmp:
    voice = os.path.join(tmp, "voice.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-e", "floating-point", "-b", "32", voice, "synth",
                    str(run_seconds), "sawtooth", "110-330", "tremolo", "3", "60", "vol", "0.5"], check=True)
    plans = [(voices[r % len(voices)], rng.choice(rates), rng.choice(blocks)) for r in range(runs)]
    # The first run once more at the end: the same job should cost the same
    # after an hour of others (no drift).
    plans.append(plans[0])
    cpu_of = []
    for run, (v, rate, block) in enumerate(plans):
        rng_points = random.Random(run % runs)  # the repeated job gets the same automation
        args = [render, "-q", "--plain", "--set", f"Voice_Mode={v}", "--keys", "48,55,60", "--block", str(block),
                "--host-rate", str(rate), "--set", "Pitch_Tracking=true"]
        points = 0
        for code, lo, hi in addresses:
            if code == "Voco":
                continue  # the voice of the run stays
            for _ in range(4):
                args += ["--automate", f"{code}={rng_points.uniform(lo, hi):.4f}@{rng_points.uniform(0, run_seconds):.3f}"]
                points += 1
        out = os.path.join(tmp, "out.wav")
        before = os.times()
        result = subprocess.run(args + [voice, out], capture_output=True, text=True)
        after = os.times()
        cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
        sanitizer = [l for l in result.stderr.splitlines() if "runtime error" in l or "Sanitizer" in l]
        samples = read_float_wav(out) if result.returncode == 0 else np.zeros(0, "<f4")
        bad = int(np.count_nonzero(~np.isfinite(samples))) + (0 if result.returncode == 0 else 1)
        total_bad += bad + len(sanitizer)
        cpu_of.append(cpu / run_seconds)
        print(f"{run + 1:3d} {v} {rate:6d} Hz block {block:4d} points {points:3d} "
              f"non-finite {bad} sanitizer {len(sanitizer)} cpu {cpu / run_seconds:.4f}", flush=True)
print(f"drift: the first job again at the end costs {cpu_of[-1] / cpu_of[0]:.3f} x its first run")
print("clean" if total_bad == 0 else f"FINDINGS: {total_bad}")
sys.exit(0 if total_bad == 0 else 1)
