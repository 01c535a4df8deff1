"""Helpers shared by the comparison scripts: the peers' packages, WAV files
through sox, measured runs, latency on rendered audio, the spoken test phrase
and the peers' LV2 plug-ins run offline with lv2file."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

FS = 44100
PEER_PACKAGES = ["rubberband-lv2", "rubberband-cli", "x42-plugins", "calf-plugins", "lv2file",
                 "aubio-tools", "sox", "espeak-ng", "python3-numpy", "time"]


def ensure_packages():
    missing = [p for p in PEER_PACKAGES
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p], capture_output=True,
                                 text=True).stdout.find("install ok installed") < 0]
    if missing:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        print("installing", " ".join(missing), file=sys.stderr)
        subprocess.run(sudo + ["apt-get", "install", "-y", "-o", "DPkg::Lock::Timeout=300"] + missing,
                       check=True)


# --- WAV files (float32 or int16 in, float32 out) -------------------------------------------

def write_wav(path, data, fs=FS):
    data = np.asarray(data, dtype="<f4")
    channels = 1 if data.ndim == 1 else data.shape[1]
    raw = data.tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(raw)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 3, channels, fs, fs * 4 * channels, 4 * channels, 32) + b"data" + struct.pack(
        "<I", len(raw))
    with open(path, "wb") as f:
        f.write(header + raw)


def read_wav(path):
    """Returns (frames x channels float array, rate). Float and 16/24/32-bit
    PCM WAV files are parsed here, so float samples beyond full scale keep
    their value (sox would clip them); anything else goes through sox."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] == b"RIFF" and data[8:12] == b"WAVE":
        pos, fmt, body = 12, None, None
        while pos + 8 <= len(data):
            cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
            if cid == b"fmt ":
                fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
                if fmt[0] == 0xFFFE:  # extensible: the real format code opens the sub-format
                    fmt = (struct.unpack("<H", data[pos + 32:pos + 34])[0],) + fmt[1:]
            elif cid == b"data":
                body = data[pos + 8:pos + 8 + size]
            pos += 8 + size + (size & 1)
        if fmt and body is not None:
            code, channels, rate, bits = fmt[0], fmt[1], fmt[2], fmt[5]
            x = None
            if code == 3 and bits == 32:
                x = np.frombuffer(body, dtype="<f4")
            elif code == 3 and bits == 64:
                x = np.frombuffer(body, dtype="<f8").astype(np.float32)
            elif code == 1 and bits == 16:
                x = np.frombuffer(body, dtype="<i2").astype(np.float32) / 32768
            elif code == 1 and bits == 32:
                x = (np.frombuffer(body, dtype="<i4") / 2147483648.0).astype(np.float32)
            elif code == 1 and bits == 24:
                b = np.frombuffer(body[: len(body) // 3 * 3], dtype=np.uint8).reshape(-1, 3).astype(np.int32)
                v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
                x = (np.where(v >= 1 << 23, v - (1 << 24), v) / 8388608.0).astype(np.float32)
            if x is not None:
                x = x[: len(x) // channels * channels]
                return x.reshape(-1, channels), rate
    raw = subprocess.run(["sox", path, "-t", "f32", "-e", "floating-point", "-"], capture_output=True,
                         check=True).stdout
    info = subprocess.run(["soxi", "-c", path], capture_output=True, text=True, check=True).stdout
    rate = int(subprocess.run(["soxi", "-r", path], capture_output=True, text=True, check=True).stdout)
    channels = int(info)
    x = np.frombuffer(raw, dtype="<f4").reshape(-1, channels)
    return x, rate


# --- measuring a process ---------------------------------------------------------------------

def run_measured(cmd, env=None):
    """Runs cmd; returns (cpu seconds, peak resident MB, wall seconds).

    GNU time reads the figures of the program itself: a child forked from
    Python would report Python's resident set as its own peak."""
    start = time.monotonic()
    report = tempfile.NamedTemporaryFile(prefix="lwtime-", suffix=".txt", delete=False)
    report.close()
    proc = subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%U %S %M"] + cmd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    wall = time.monotonic() - start
    fields = open(report.name).read().split()
    os.unlink(report.name)
    if proc.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(cmd), proc.stderr.decode(errors="replace").strip()[-400:]))
    user, system, peak_kb = float(fields[-3]), float(fields[-2]), float(fields[-1])
    return user + system, peak_kb / 1024.0, wall


def latency_ms(reference, output):
    """Delay of output behind reference: envelope cross-correlation of a gated tone."""
    def envelope(x):
        e = np.abs(x)
        k = 64
        return np.convolve(e, np.ones(k) / k, mode="same")
    a = envelope(reference)
    b = envelope(output[: len(reference)])
    n = 1 << int(np.ceil(np.log2(len(a) + len(b))))
    c = np.fft.irfft(np.fft.rfft(b, n) * np.conj(np.fft.rfft(a, n)), n)
    lag = int(np.argmax(c[: len(b)]))
    return 1000.0 * lag / FS


# --- inputs ----------------------------------------------------------------------------------

def make_voice(path, seconds, work):
    """A minute of speech (espeak-ng), at 44.1 kHz mono."""
    text = ("The quick brown fox jumps over the lazy dog. Sing a song of sixpence, a pocket full of rye. "
            "Larkwell plays the human voice as an instrument, with pitch, formant and a filter bank. ") * 6
    tmp = os.path.join(work, "espeak.wav")
    subprocess.run(["espeak-ng", "-v", "en", "-s", "150", "-w", tmp, text], check=True)
    subprocess.run(["sox", tmp, "-r", str(FS), "-c", "1", "-e", "floating-point", "-b", "32", path,
                    "pad", "0", str(seconds), "trim", "0", str(seconds)], check=True)


def lv2_path_with_rubberband(work):
    """A folder for LV2_PATH holding a copy of Rubber Band's bundle with its
    plug-in name fixed: Debian's bundle names it #r3mono while the library
    exports lv2-rubberband-r3#mono."""
    lv2 = os.path.join(work, "lv2")
    if not os.path.isdir(os.path.join(lv2, "rubberband.lv2")):
        shutil.copytree("/usr/lib/lv2/rubberband.lv2", os.path.join(lv2, "rubberband.lv2"))
        for name in ("manifest.ttl", "lv2-rubberband.ttl"):
            p = os.path.join(lv2, "rubberband.lv2", name)
            s = open(p).read()
            s = re.sub(r"rubberband:r3mono\b", "<http://breakfastquay.com/rdf/lv2-rubberband-r3#mono>", s)
            open(p, "w").write(s)
    return lv2


def lv2file_cmd(uri, params=(), connect=()):
    """A command builder (input, output) -> argv running one LV2 plug-in offline."""
    def cmd(i, o):
        c = ["lv2file", "-b", "128"]
        for p in params:
            c += ["-p", p]
        for k in connect:
            c += ["-c", k]
        return c + ["-i", i, "-o", o, uri]
    return cmd
