"""How much the Python module costs on top of the engine.

1. pyramid20 (the scene benchmark's 210 boxes, 120 warm-up and 600 measured steps of
   1/60 s) stepped from Python, against the same scene in the C++ benchmark program
   `pivex-bench`. The runs alternate, each in a fresh process, and the medians of the
   milliseconds per measured step are compared.
2. body_states() on a world of 10,000 bodies, and for comparison body_states(out=...),
   set_body_states() of unchanged states and state_hash().

    PYTHONPATH=build/python /usr/bin/python3 bench/python/bench_python.py
    ... --runs 9 --cpp-bench build/bench/scenes/pivex-bench
"""

import argparse
import datetime
import os
import platform
import statistics
import subprocess
import sys
import time
from pathlib import Path

import pivex

ROOT = Path(__file__).resolve().parents[2]
DT = 1.0 / 60.0
WARMUP, MEASURED = 120, 600


def build_pyramid20():
    """pyramid20 as bench/scenes/PivexScenes.cpp builds it, in the same order."""
    world = pivex.World((0, -10))
    world.allow_sleeping = False
    ground = world.create_body()
    ground.create_fixture(pivex.EdgeShape((-40, 0), (40, 0)), 0.0)
    box = pivex.PolygonShape.box(0.5, 0.5)
    x = [-7.0, 0.75]
    for i in range(20):
        y = list(x)
        for _ in range(i, 20):
            world.create_body(type=pivex.DYNAMIC, position=y).create_fixture(box, 5.0)
            y[0] += 1.125
        x[0] += 0.5625
        x[1] += 1.25
    return world


def python_run():
    """Milliseconds per measured step of one pyramid20 run from Python."""
    world = build_pyramid20()
    step = world.step
    for _ in range(WARMUP):
        step(DT, 8, 3)
    start = time.perf_counter()
    for _ in range(MEASURED):
        step(DT, 8, 3)
    return (time.perf_counter() - start) * 1000.0 / MEASURED


def python_run_in_child():
    out = subprocess.run([sys.executable, __file__, "--one-python-run"], check=True, capture_output=True, text=True,
                         env=os.environ)
    return float(out.stdout.strip())


def cpp_run(program):
    out = subprocess.run([program, "--scene", "pyramid20", "--engine", "pivex", "--runs", "1"], check=True,
                         capture_output=True, text=True)
    for line in out.stdout.splitlines():
        cells = [c.strip() for c in line.split("|")]
        if len(cells) > 3 and cells[1] == "pyramid20" and cells[2] == "Pivex":
            return float(cells[3])
    raise RuntimeError("no pyramid20 row in the output of " + program)


def many_bodies(count=10_000):
    world = pivex.World((0, -10))
    circle = pivex.CircleShape(0.4)
    side = int(count**0.5)
    for i in range(count):
        body = world.create_body(type=pivex.DYNAMIC, position=(i % side, i // side))
        body.create_fixture(circle, 1.0)
    world.step(DT)
    return world


def per_call_ms(fn, repeat=7, number=200):
    """The median over `repeat` rounds of the mean milliseconds of one call."""
    rounds = []
    for _ in range(repeat):
        start = time.perf_counter()
        for _ in range(number):
            fn()
        rounds.append((time.perf_counter() - start) * 1000.0 / number)
    return statistics.median(rounds)


def machine():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")
    return "%s, %d logical CPUs, load average %.1f, Python %s" % (cpu, os.cpu_count(), load,
                                                                  platform.python_version())


def main():
    parser = argparse.ArgumentParser(description="Cost of the Python module on top of the engine")
    parser.add_argument("--runs", type=int, default=7, help="runs per side of the pyramid20 comparison")
    parser.add_argument("--cpp-bench", default=str(ROOT / "build" / "bench" / "scenes" / "pivex-bench"))
    parser.add_argument("--one-python-run", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.one_python_run:
        print("%.6f" % python_run())
        return

    print("Measured %s on %s" % (datetime.date.today().isoformat(), machine()))
    cpp, py = [], []
    for _ in range(args.runs):
        cpp.append(cpp_run(args.cpp_bench))
        py.append(python_run_in_child())
    cpp_ms, py_ms = statistics.median(cpp), statistics.median(py)
    print()
    print("| pyramid20, ms per step | median | min | max |")
    print("|---|--:|--:|--:|")
    print("| C++ (pivex-bench) | %.3f | %.3f | %.3f |" % (cpp_ms, min(cpp), max(cpp)))
    print("| Python (world.step) | %.3f | %.3f | %.3f |" % (py_ms, min(py), max(py)))
    print()
    print("Python / C++: %.3f (%+.1f %% per step), %d runs each, alternating" % (py_ms / cpp_ms,
                                                                                  100.0 * (py_ms / cpp_ms - 1.0),
                                                                                  args.runs))
    empty = pivex.World((0, -10))
    print("World.step on an empty world (the call itself): %.2f us" % (1000.0 * per_call_ms(lambda: empty.step(DT),
                                                                                             number=20000)))

    world = many_bodies()
    states = world.body_states()
    print()
    print("| 10,000 bodies | ms per call |")
    print("|---|--:|")
    print("| body_states() | %.4f |" % per_call_ms(world.body_states))
    print("| body_states(out=array) | %.4f |" % per_call_ms(lambda: world.body_states(out=states)))
    print("| set_body_states(unchanged) | %.4f |" % per_call_ms(lambda: world.set_body_states(states)))
    print("| state_hash() | %.4f |" % per_call_ms(world.state_hash))


if __name__ == "__main__":
    main()
