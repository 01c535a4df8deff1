#!/usr/bin/python3
"""Larkwell beside the programs users would otherwise pick, measured in one run.

Installs the peers from Debian (rubberband-lv2, rubberband-cli, x42-plugins,
calf-plugins, lv2file, aubio-tools, sox, espeak-ng), renders the same 60-second
voice input through Larkwell and through each peer doing the same job, and
prints one table: CPU seconds per second of audio, peak memory, latency
measured on rendered audio (onset cross-correlation of a gated tone), and the
ratio Larkwell / peer.

Run on demand (not by CI):  /usr/bin/python3 bench/compare.py [--build DIR]
Uses Debian's python3 with python3-numpy.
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


def pitch_hz(x, fs=FS, fmin=80, fmax=1000):
    x = x - np.mean(x)
    n = len(x)
    spec = np.fft.rfft(x, 2 * n)
    r = np.fft.irfft(spec * np.conj(spec))[:n]
    r /= r[0] + 1e-20
    lo, hi = int(fs / fmax), int(fs / fmin)
    lag = lo + int(np.argmax(r[lo:hi]))
    a, b, c = r[lag - 1], r[lag], r[lag + 1]
    shift = 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0
    return fs / (lag + shift)


def make_gated_tone(path, freq=220.0):
    t = np.arange(3 * FS) / FS
    x = 0.3 * np.sin(2 * np.pi * freq * t)
    x += 0.1 * np.sin(2 * np.pi * 2 * freq * t)
    x[: FS] = 0
    x[2 * FS:] = 0
    write_wav(path, x.astype(np.float32))
    return x


def make_detuned_tone(path, freq):
    t = np.arange(4 * FS) / FS
    x = sum(0.3 / k * np.sin(2 * np.pi * k * freq * t) for k in range(1, 8))
    write_wav(path, x.astype(np.float32))


# --- the jobs --------------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.environ.get("LARKWELL_BUILD_DIR", "build"))
    ap.add_argument("--seconds", type=float, default=60.0)
    args = ap.parse_args()
    ensure_packages()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    render = os.path.join(root, args.build, "tools", "render", "larkwell-render")
    if not os.access(render, os.X_OK):
        subprocess.run([os.path.join(root, "scripts", "build.sh"), "larkwell-render"], check=True,
                       env=dict(os.environ, LARKWELL_BUILD_DIR=args.build))

    work = tempfile.mkdtemp(prefix="lwcompare-")
    try:
        voice = os.path.join(work, "voice.wav")
        make_voice(voice, args.seconds, work)
        stereo_voice = os.path.join(work, "voice-stereo.wav")
        # Calf's vocoder takes the voice left and the carrier right: a buzz at 110 Hz.
        v, _ = read_wav(voice)
        t = np.arange(len(v)) / FS
        buzz = sum(np.sin(2 * np.pi * k * 110 * t) / k for k in range(1, 40)) * 0.2
        write_wav(stereo_voice, np.stack([v[:, 0], buzz.astype(np.float32)], axis=1))
        gated = os.path.join(work, "gated.wav")
        gated_ref = make_gated_tone(gated)
        detuned = os.path.join(work, "detuned.wav")
        make_detuned_tone(detuned, 220.0 * 2 ** (40 / 1200.0))  # A plus 40 cents

        lv2 = lv2_path_with_rubberband(work)
        env = dict(os.environ, LV2_PATH=lv2 + ":/usr/lib/lv2")

        def lw(settings, keys=None, registers=None, inp=voice, tail=0):
            def cmd(i, o):
                c = [render, "-q", "--plain"]
                for s in settings:
                    c += ["--set", s]
                if keys is not None:
                    c += ["--keys", keys]
                if registers is not None:
                    c += ["--registers", registers]
                if tail:
                    c += ["--tail", str(tail)]
                return c + [i, o]
            return cmd

        lv2file = lv2file_cmd

        natural_shift = lw(["Voice_Mode=natu", "Pitch_Tracking=true"], keys="52")
        natural_correct = lw(["Voice_Mode=natu", "Pitch_Tracking=true", "Enable_Scale=true"], keys="48")
        robot = lw(["Voice_Mode=robo", "Pitch_Tracking=true"], keys="48")
        breath = lw(["Voice_Mode=brea", "Pitch_Tracking=true"], keys="48")
        # Our reverb alone (the engine's reverb stage at Reverb_Time 0.5, full
        # mix), on the same audio, through the benchmark's file mode.
        bench_timefx = os.path.join(root, args.build, "bench", "bench_timefx")
        if not os.access(bench_timefx, os.X_OK):
            subprocess.run([os.path.join(root, "scripts", "build.sh"), "bench_timefx"], check=True,
                           env=dict(os.environ, LARKWELL_BUILD_DIR=args.build))

        def reverb(i, o):
            raw_in, raw_out = os.path.join(work, "reverb-in.f32"), os.path.join(work, "reverb-out.f32")
            subprocess.run(["sox", i, "-c", "2", "-t", "f32", raw_in], check=True)
            return ["env", "LW_REVERB_IN=" + raw_in, "LW_REVERB_OUT=" + raw_out, bench_timefx,
                    "--benchmark_filter=^BM_ReverbFile", "--benchmark_min_time=0"]
        chain = lw(["Voice_Mode=robo", "Delay_Mix=0.7", "Reverb_Mix=0.8", "Chorus_NewMix=0.75", "Auto_Clip=0.3",
                    "Auto_Gain=0.5"], keys="48,52,55", registers="-24,-12,-5,0,7,12,19,24")
        rubberband = lv2file("http://breakfastquay.com/rdf/lv2-rubberband-r3#mono", ["semitones:4", "formant:1"])
        fat1 = lv2file("http://gareus.org/oss/lv2/fat1")
        calf_vocoder = lv2file("http://calf.sourceforge.net/plugins/Vocoder", ["bands:3"],
                               ["2:in_l", "2:in_r", "1:sidechain", "1:sidechain2"])
        calf_reverb = lv2file("http://calf.sourceforge.net/plugins/Reverb", [], ["1:in_l", "1:in_r"])

        # (job, ours, command, input, peer, command, input, latency measured)
        pairs = [
            ("pitch shift +4 st", "NATURAL, 1 voice", natural_shift, voice, "Rubber Band R3 (formant)",
             rubberband, voice, True),
            ("pitch correction C major", "NATURAL + scale", natural_correct, voice, "x42 fat1", fat1, voice, True),
            ("24-band vocoder", "ROBOT", robot, voice, "Calf Vocoder 24", calf_vocoder, stereo_voice, True),
            ("24-band vocoder", "BREATH", breath, voice, "Calf Vocoder 24", calf_vocoder, stereo_voice, True),
            ("reverb", "Larkwell reverb", reverb, voice, "Calf Reverb", calf_reverb, voice, False),
        ]
        seconds = args.seconds
        rows = []
        for job, ours_name, ours, ours_in, peer_name, peer, peer_in, with_latency in pairs:
            out = os.path.join(work, "ours.wav")
            cpu, mem, _ = run_measured(ours(ours_in, out), env)
            lat = None
            if with_latency:
                lat_out = os.path.join(work, "ours-gated.wav")
                run_measured(ours(gated, lat_out), env)
                lat = latency_ms(gated_ref, read_wav(lat_out)[0][:, 0])
            pout = os.path.join(work, "peer.wav")
            pcpu, pmem, _ = run_measured(peer(peer_in, pout), env)
            platency = None
            if with_latency and peer_in == voice:
                plat_out = os.path.join(work, "peer-gated.wav")
                run_measured(peer(gated, plat_out), env)
                platency = latency_ms(gated_ref, read_wav(plat_out)[0][:, 0])
            rows.append((job, ours_name, cpu / seconds, mem, lat, peer_name, pcpu / seconds, pmem, platency))

        # The whole chain with 24 voices and every effect, against real time.
        cout = os.path.join(work, "chain.wav")
        ccpu, cmem, _ = run_measured(chain(voice, cout), env)

        # Pitch correction of a tone 40 cents sharp of A.
        corr = {}
        for name, cmd in (("Larkwell", natural_correct), ("fat1", fat1)):
            o = os.path.join(work, "corrected.wav")
            run_measured(cmd(detuned, o), env)
            y = read_wav(o)[0][:, 0]
            f = pitch_hz(y[2 * FS: 3 * FS])
            corr[name] = 1200 * np.log2(f / 220.0)

        print()
        print("%-26s %-18s %9s %8s %9s | %-24s %9s %8s %9s | %7s %7s" % (
            "job", "Larkwell", "CPU s/s", "peak MB", "lat ms", "peer", "CPU s/s", "peak MB", "lat ms",
            "CPU x", "lat x"))
        for job, on, c, m, l, pn, pc, pm, pl in rows:
            print("%-26s %-18s %9.4f %8.1f %9s | %-24s %9.4f %8.1f %9s | %7.2f %7s" % (
                job, on, c, m, "%.1f" % l if l is not None else "-", pn, pc, pm,
                "%.1f" % pl if pl is not None else "-", c / pc, "%.2f" % (l / pl) if l is not None and pl else "-"))
        print("%-26s %-18s %9.4f %8.1f %9s | real time x %.1f" % (
            "whole chain, 24 voices", "ROBOT + effects", ccpu / seconds, cmem, "-", seconds / ccpu))
        print("pitch correction of A + 40 cents: Larkwell %+.1f cents, fat1 %+.1f cents from A" % (
            corr["Larkwell"], corr["fat1"]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
