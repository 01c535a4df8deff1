#!/usr/bin/python3
"""CPU per audio second of the effect plug-in through Debian's lv2file beside
larkwell-render on the same job (same input, settings and block size), in one
run: the price of the LV2 binding and its host over our own renderer.

Usage: bench/compare_plugin_cpu.py [BUILD_DIR]   (needs sox and lv2file)"""
import os
import subprocess
import sys
import tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build"
render = os.path.join(build, "tools/render/larkwell-render")
env = dict(os.environ, LV2_PATH=os.path.abspath(os.path.join(build, "lv2")))
seconds = 60


def cpu(command):
    """User plus system CPU seconds of one run of command."""
    before = os.times()
    subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = os.times()
    return (after.children_user - before.children_user) + (after.children_system - before.children_system)


with tempfile.TemporaryDirectory() as tmp:
    voice = os.path.join(tmp, "voice.wav")
    # A sung-like input: a gliding buzz, mono and in float so both hosts read the same samples.
    subprocess.run(["sox", "-n", "-r", "44100", "-e", "floating-point", "-b", "32", voice, "synth", str(seconds),
                    "sawtooth", "140-260", "vol", "0.3", "channels", "1"], check=True)
    jobs = {
        "larkwell-render": [render, "-q", "--block", "256", "--set", "Voco=2", voice, os.path.join(tmp, "r.wav")],
        "lv2file (effect)": ["lv2file", "-b", "256", "-i", voice, "-o", os.path.join(tmp, "l.wav"), "-p", "Voco:2",
                             "https://larkwell.net/lv2/effect"],
    }
    results = {name: [] for name in jobs}
    for _ in range(3):  # interleaved, so drift on a shared machine hits both alike
        for name, command in jobs.items():
            results[name].append(cpu(command) / seconds)
    median = {name: sorted(v)[1] for name, v in results.items()}
    for name, value in median.items():
        print(f"{name:18s} {value:.4f} CPU s per audio s")
    print(f"ratio lv2file / larkwell-render: {median['lv2file (effect)'] / median['larkwell-render']:.3f}")
