#!/usr/bin/python3
"""Start to the root on screen: fresh processes of bench_start_to_root, median of the runs.

    xvfb-run -a -s "-screen 0 1440x900x24" python3 bench/start_to_root.py build-rel/bin [runs]

Each run gets a HOME of its own holding a 1,000-game Steam home (steam_home_1000.py) and no
app data yet, as a new user would start, with QT_QPA_PLATFORM=xcb. Printed per run and as
medians: launch to main(), main() to the window's first paint, main() to the root's first
paint, and launch to the root's first paint.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    work = tempfile.mkdtemp(prefix="start-to-root-")
    steam_home = os.path.join(work, "steam-home")
    subprocess.run([sys.executable, os.path.join(HERE, "steam_home_1000.py"), steam_home], check=True)
    rows = []
    try:
        for run in range(runs):
            home = os.path.join(work, "home-%d" % run)
            shutil.copytree(steam_home, home, symlinks=True)
            env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb")
            launched = time.time()
            done = subprocess.run([os.path.join(bin_dir, "bench_start_to_root")], env=env, capture_output=True,
                                  text=True, timeout=60)
            values = dict(line.split(" ", 1) for line in done.stdout.splitlines() if " " in line)
            if "rootPainted" not in values:
                sys.exit("run %d: the root never painted\n%s" % (run, done.stderr[-2000:]))
            to_main = int(values["mainAt"]) / 1000.0 - launched * 1000.0
            root = float(values["rootPainted"])
            row = (to_main, float(values["windowPainted"]), root, to_main + root)
            rows.append(row)
            print("run %2d: launch->main %6.1f ms  main->window %6.1f ms  main->root %6.1f ms  launch->root %6.1f ms"
                  % ((run,) + row))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("median: launch->main %.1f ms  main->window %.1f ms  main->root %.1f ms  launch->root %.1f ms"
          % tuple(statistics.median(column) for column in zip(*rows)))


if __name__ == "__main__":
    main()
