#!/usr/bin/python3
"""Runs every benchmark program of a build once, with the fewest iterations.

    python3 tools/run_benches.py build-test-clang

The figures are not read: a run only has to work. A program that is missing, ends with
a failure, or reports a benchmark that stopped with an error fails the whole run, so a
benchmark that stops working fails the test command instead of rotting. The programs
are those bench/CMakeLists.txt makes; the start-to-root probe runs through its script,
the first-parse program on two real Steam files, the flood probe for a few seconds, and
the programs that need a screen under xvfb-run.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REAL_STEAM = os.path.join(os.path.dirname(ROOT), "shared", "real-steam")
XVFB = ["xvfb-run", "-a", "-s", "-screen 0 1440x900x24"]
# Programs that show windows on a real X server.
ON_SCREEN = {"bench_end_to_end"}
# Each program has this long; the slowest (the whole program, started eight times) takes
# well under it.
LIMIT_S = 900


def programs():
    with open(os.path.join(ROOT, "bench", "CMakeLists.txt"), encoding="utf-8") as cmake:
        return re.findall(r"add_executable\((bench_\w+)", cmake.read())


def failed_benchmarks(out_path):
    """Names and messages of the benchmarks that stopped with an error; None when the
    output holds no benchmark at all."""
    try:
        with open(out_path, encoding="utf-8") as out:
            report = json.load(out)
    except (OSError, ValueError):
        return None
    runs = report.get("benchmarks", [])
    if not runs:
        return None
    return ["%s: %s" % (run.get("name"), run.get("error_message", "")) for run in runs if run.get("error_occurred")]


def quiet_home(work):
    """The environment every program runs in: a HOME and XDG folders of its own, so that
    nothing a benchmark writes reaches the user's."""
    home = os.path.join(work, "home")
    env = dict(os.environ, HOME=home, KESTROVIN_BENCH_ONCE="1")
    for name, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"), ("XDG_CACHE_HOME", ".cache")):
        env[name] = os.path.join(home, sub)
        os.makedirs(env[name], exist_ok=True)
    return env


def run_benchmark_program(path, name, work):
    out_path = os.path.join(work, name + ".json")
    command = [path, "--benchmark_min_time=0.000001", "--benchmark_out=" + out_path, "--benchmark_out_format=json"]
    if name in ON_SCREEN:
        command = XVFB + command
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=LIMIT_S,
                          env=quiet_home(work))
    if done.returncode != 0:
        return "ended with %d\n%s" % (done.returncode, done.stdout[-3000:])
    failures = failed_benchmarks(out_path)
    if failures is None:
        return "reported no benchmark\n" + done.stdout[-3000:]
    if failures:
        return "\n".join(failures) + "\n" + done.stdout[-3000:]
    return None


def run_special(name, bin_dir, work):
    if name == "bench_start_to_root":
        command = XVFB + [sys.executable, os.path.join(ROOT, "bench", "start_to_root.py"), bin_dir, "1"]
    elif name == "bench_http_flood":
        # The whole program against flooding servers: a few seconds show that it still runs.
        command = XVFB + [os.path.join(bin_dir, name), "chunked", "5"]
    elif name == "bench_keyvalues_first_parse":
        command = [os.path.join(bin_dir, name), os.path.join(REAL_STEAM, "vdf", "perXautomatik-win-dotfiles", "libraryfolders.vdf"),
                   os.path.join(REAL_STEAM, "schema-bin", "RohanDreyer-Rohan", "UserGameStatsSchema_730.bin")]
    else:
        return False, None
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=LIMIT_S,
                          env=quiet_home(work))
    return True, None if done.returncode == 0 else "ended with %d\n%s" % (done.returncode, done.stdout[-3000:])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bin_dir = os.path.abspath(os.path.join(sys.argv[1], "bin"))
    failures = []
    with tempfile.TemporaryDirectory(prefix="kestrovin-benches-") as work:
        for name in programs():
            path = os.path.join(bin_dir, name)
            started = time.monotonic()
            if not os.access(path, os.X_OK):
                failure = "not built"
            else:
                special, failure = run_special(name, bin_dir, work)
                if not special:
                    try:
                        failure = run_benchmark_program(path, name, work)
                    except subprocess.TimeoutExpired:
                        failure = "still running after %d s" % LIMIT_S
            print("%-32s %6.1f s  %s" % (name, time.monotonic() - started, "FAILED" if failure else "ok"), flush=True)
            if failure:
                failures.append("%s: %s" % (name, failure))
    if failures:
        sys.exit("benchmark programs that do not work:\n" + "\n".join(failures))


if __name__ == "__main__":
    main()
