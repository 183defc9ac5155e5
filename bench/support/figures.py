"""Helpers of the host-side measurement scripts: per-thread CPU time from the
scheduler's own nanosecond counters, medians with their ranges, and runs
repeated on every core and under `taskset -c 0,1`."""

import os
import signal
import statistics
import subprocess
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PAIR_OF_CORES = "0,1"


def thread_times(pid):
    """{(tid, name): nanoseconds on a core} for every thread of pid, from
    /proc/PID/task/TID/schedstat (exact, unlike the 10 ms steps of stat)."""
    times = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            name = (task / "comm").read_text().strip()
            ns = int((task / "schedstat").read_text().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue  # ended between the listing and the read
        times[(int(task.name), name)] = ns
    return times


def share_per_thread(pids, seconds):
    """Share of one core (percent) of every thread of the given processes over
    the same next `seconds`: {pid: {thread name: percent}}, threads of one
    name summed."""
    before = {pid: thread_times(pid) for pid in pids}
    start = time.monotonic_ns()
    time.sleep(seconds)
    after = {pid: thread_times(pid) for pid in pids}
    wall = time.monotonic_ns() - start
    shares = {}
    for pid in pids:
        threads = shares.setdefault(pid, {})
        for key, ns in after[pid].items():
            used = ns - before[pid].get(key, 0)
            threads[key[1]] = threads.get(key[1], 0.0) + 100.0 * used / wall
    return shares


def pinned(command, cpus):
    """The command under taskset when cpus is given."""
    return (["taskset", "-c", cpus] if cpus else []) + list(command)


def summary(values, unit="", digits=3):
    """'median (min-max)' of a list of numbers."""
    if not values:
        return "none"
    fmt = f"{{:.{digits}f}}"
    return (f"{fmt.format(statistics.median(values))}{unit} "
            f"({fmt.format(min(values))}-{fmt.format(max(values))})")


def where(cpus):
    return f"taskset -c {cpus}" if cpus else "every core"


def stop(process, sig=signal.SIGTERM, timeout=10):
    """Ends a process that we started, by its id, and reaps it."""
    if process.poll() is None:
        process.send_signal(sig)
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        return process.wait()


def build_dir(argument):
    path = Path(argument) if argument else ROOT / "build" / "default"
    return path.resolve()


def bench_book(build, folder):
    subprocess.run([str(build / "bench/host/folio_bench_book"), str(folder)], check=True)


def environment_without_display():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env
