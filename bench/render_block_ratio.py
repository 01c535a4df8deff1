#!/usr/bin/python3
"""The render block's cost over Process(): runs bench_render_block with
repetitions in random interleaving and prints, per block size, the median CPU
time of a call through the render block divided by that of a direct Process()."""
import json
import subprocess
import sys
from pathlib import Path

exe = Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench/bench_render_block")
reps = sys.argv[2] if len(sys.argv) > 2 else "15"
out = subprocess.run([str(exe), "--benchmark_format=json", f"--benchmark_repetitions={reps}",
                      "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.2"],
                     check=True, capture_output=True, text=True).stdout
medians = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"]] = b["cpu_time"]
for block in ("64", "256"):
    direct, render = medians[f"BM_Process/{block}"], medians[f"BM_RenderBlock/{block}"]
    print(f"block {block}: Process {direct / 1000:.2f} us, render block {render / 1000:.2f} us, "
          f"ratio {render / direct:.4f}")
