#!/usr/bin/python3
"""The KeyValues readers side by side with Debian's python3-vdf, in one run.

    /usr/bin/python3 bench/vdf_python_compare.py --build build-rel [--real ../shared/real-steam]

Runs the C++ bench (bench_keyvalues_parse, median of repetitions) and the same parses
with python3-vdf on the same bytes, warm; both sides in processor time, which a machine
shared with other work disturbs far less than time on the wall; then the first parse in fresh processes
(bench_keyvalues_first_parse against a new python3 per run, median); and the local
snapshot of a real-shaped 1,000-game installation written by python3-vdf
(make_real_shaped_installation.py), scanned by both sides. The generated 20 MB files
are rebuilt here with the same shapes as in KeyValuesParseBench.cpp.
"""
import argparse
import json
import os
import re
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import vdf

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"


def cstr(text):
    return text + b"\0"


def generated_binary(target):
    out = bytearray(b"\0" + cstr(b"440") + b"\0" + cstr(b"stats"))
    stat = 0
    while len(out) < target:
        out += b"\0" + cstr(str(stat).encode()) + b"\0" + cstr(b"bits")
        for bit in range(32):
            out += b"\0" + cstr(str(bit).encode())
            out += b"\1" + cstr(b"name") + cstr(b"ACH_%d" % (stat * 32 + bit))
            out += b"\2" + cstr(b"bit") + struct.pack("<i", bit)
            out += b"\0" + cstr(b"display") + b"\0" + cstr(b"name")
            for language in (b"english", b"german", b"french", b"russian"):
                out += b"\1" + cstr(language) + cstr(b"Achievement title in " + language)
            out += b"\x08"
            out += b"\1" + cstr(b"hidden") + cstr(b"0")
            out += b"\1" + cstr(b"icon") + cstr(b"9f60ea3c56b4ab248ab598bbd62568b953116301.jpg")
            out += b"\x08\x08"
        out += b"\x08" + b"\1" + cstr(b"type") + cstr(b"4") + b"\x08"
        stat += 1
    out += b"\x08" * 3
    return bytes(out)


def generated_text(target):
    out = ["\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n"
           "\t\t\t\t\"apps\"\n\t\t\t\t{\n"]
    size = len(out[0])
    app = 10
    while size < target:
        chunk = ("\t\t\t\t\t\"%d\"\n\t\t\t\t\t{\n" % app
                 + "\t\t\t\t\t\t\"LastPlayed\"\t\t\"1706249167\"\n"
                 + "\t\t\t\t\t\t\"Playtime\"\t\t\"%d\"\n" % (app % 9000)
                 + "\t\t\t\t\t\t\"cloud\"\n\t\t\t\t\t\t{\n\t\t\t\t\t\t\t\"last_sync_state\"\t\t\"synchronized\"\n"
                 "\t\t\t\t\t\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\\\\userdata\"\n\t\t\t\t\t\t}\n"
                 + "\t\t\t\t\t}\n")
        out.append(chunk)
        size += len(chunk)
        app += 1
    out.append("\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n")
    return "".join(out)


def measure(parse, min_seconds=1.0, repetitions=5):
    """Seconds per parse: the median of repetitions, each repeating the parse for its
    share of min_seconds (the C++ side reports the median of its repetitions too)."""
    times = []
    for _ in range(repetitions):
        runs = 0
        start = time.process_time()
        while True:
            parse()
            runs += 1
            elapsed = time.process_time() - start
            if elapsed >= min_seconds / repetitions:
                break
        times.append(elapsed / runs)
    return statistics.median(times)


def named_real_files(real, folder, suffix):
    found = []
    for root, _, names in os.walk(os.path.join(real, folder)):
        found += [os.path.join(root, name) for name in names if name.endswith(suffix)]
    return sorted(found)


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


# The local snapshot as buildLocalSnapshot takes it: the most recent account, the games of
# every library's manifests, every schema's achievement count and the account's stats files'
# unlock counts with their modification times.
SCHEMA_NAME = re.compile(r"UserGameStatsSchema_(\d+)\.bin$")
STATS_NAME = re.compile(r"^UserGameStats_\d+_(\d+)\.bin$")


def python_snapshot(steam):
    users = vdf.loads(read(os.path.join(steam, "config", "loginusers.vdf"), "r"), merge_duplicate_keys=False)
    steam_id = next(int(key) for key, user in users["users"].items() if user.get("MostRecent") == "1")
    account = steam_id - 76561197960265728
    folders = vdf.loads(read(os.path.join(steam, "steamapps", "libraryfolders.vdf"), "r"), merge_duplicate_keys=False)
    libraries = [steam] + [folder["path"] for folder in folders["libraryfolders"].values()
                           if folder["path"] != steam]
    games = []
    for library in libraries:
        apps = os.path.join(library, "steamapps")
        for name in sorted(os.listdir(apps)):
            if re.search(r"appmanifest_\d+\.acf$", name):
                state = vdf.loads(read(os.path.join(apps, name), "r"), merge_duplicate_keys=False)["AppState"]
                games.append((int(state["appid"]), state.get("name"), state.get("installdir"), state.get("LastPlayed")))
    counts, stats_files = {}, {}
    stats_dir = os.path.join(steam, "appcache", "stats")
    prefix = "UserGameStats_%d_" % account
    for name in os.listdir(stats_dir):
        path = os.path.join(stats_dir, name)
        schema = SCHEMA_NAME.search(name)
        if schema:
            tree = vdf.binary_loads(read(path), merge_duplicate_keys=False)
            counts[int(schema.group(1))] = sum(
                1 for app in tree.values() if isinstance(app, dict)
                for stat in (app.get("stats") or {}).values() if isinstance(stat, dict)
                for bit in (stat.get("bits") or {}).values() if isinstance(bit, dict) and "name" in bit)
            continue
        stats = STATS_NAME.match(name)
        if stats and name.startswith(prefix):
            tree = vdf.binary_loads(read(path), merge_duplicate_keys=False)
            cache = tree.get("cache")
            if isinstance(cache, dict):
                stats_files[int(stats.group(1))] = (os.path.getmtime(path), sum(
                    len(stat["AchievementTimes"]) for stat in cache.values()
                    if isinstance(stat, dict) and isinstance(stat.get("AchievementTimes"), dict)))
    return games, counts, stats_files


# One parse of the given files in a new python3, as bench_keyvalues_first_parse does.
FIRST_PARSE = """
import sys, time, vdf
files = [open(p, 'rb').read() for p in sys.argv[1:]]
texts = [d.decode('utf-8') for p, d in zip(sys.argv[1:], files) if not p.endswith('.bin')]
binaries = [d for p, d in zip(sys.argv[1:], files) if p.endswith('.bin')]
start = time.process_time()
for d in binaries:
    vdf.binary_loads(d, merge_duplicate_keys=False)
for t in texts:
    vdf.loads(t, merge_duplicate_keys=False)
print(time.process_time() - start)
"""


def first_parse_seconds(command, runs):
    times = []
    for _ in range(runs):
        out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
        # The C++ program prints "<bytes> bytes <ms> ms ..." for its first pass, python the seconds.
        times.append(float(out.split()[2]) / 1e3 if " ms " in out else float(out.split()[0]))
    return statistics.median(times)


def cpp_bench(build, installation, repetitions):
    out = subprocess.run(
        [os.path.join(build, "bin", "bench_keyvalues_parse"), "--benchmark_format=json",
         "--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true",
         "--benchmark_filter=^BM_(Binary|Text|BuildLocalSnapshot1000RealShaped|LocalGameRead730)"],
        check=True, capture_output=True, text=True,
        env=dict(os.environ, KESTROVIN_REAL_SHAPED_INSTALLATION=installation)).stdout
    results = {}
    for entry in json.loads(out)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            results[entry["run_name"].split("/")[0][3:]] = entry
    return results


def row(name, unit, ours, theirs):
    print("%-38s %12.2f %12.2f %8.1fx   %s" % (name, ours, theirs,
                                            (ours / theirs) if unit == "MB/s" else (theirs / ours), unit))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build-rel"))
    parser.add_argument("--real", default=os.path.join(HERE, "..", "..", "shared", "real-steam"))
    parser.add_argument("--repetitions", type=int, default=5)
    args = parser.parse_args()
    real = os.path.abspath(args.real)

    with tempfile.TemporaryDirectory() as scratch:
        installation = os.path.join(scratch, "installation")
        subprocess.run([PYTHON, os.path.join(HERE, "make_real_shaped_installation.py"), installation, "1000", real],
                       check=True)
        big_binary_path = os.path.join(scratch, "generated20MB.bin")
        big_text_path = os.path.join(scratch, "generated20MB.vdf")
        big_binary = generated_binary(20 * 1024 * 1024)
        big_text = generated_text(20 * 1024 * 1024)
        with open(big_binary_path, "wb") as f:
            f.write(big_binary)
        with open(big_text_path, "w") as f:
            f.write(big_text)

        cpp = cpp_bench(args.build, installation, args.repetitions)

        schema730 = read(os.path.join(real, "schema-bin/RohanDreyer-Rohan/UserGameStatsSchema_730.bin"))
        real_set_paths = named_real_files(real, "schema-bin", ".bin")
        real_set = [read(path) for path in real_set_paths]
        library_folders = read(os.path.join(real, "vdf/perXautomatik-win-dotfiles/libraryfolders.vdf"), "r")
        local_config = read(os.path.join(real, "vdf/AndreyPepper-steam/localconfig.excerpt.vdf"), "r")
        warm = [
            ("BinaryRealSchema730", len(schema730), lambda: vdf.binary_loads(schema730, merge_duplicate_keys=False)),
            ("BinaryRealSet", sum(map(len, real_set)),
             lambda: [vdf.binary_loads(data, merge_duplicate_keys=False) for data in real_set]),
            ("BinaryGenerated20MB", len(big_binary), lambda: vdf.binary_loads(big_binary, merge_duplicate_keys=False)),
            ("TextRealLibraryFolders", len(library_folders.encode()),
             lambda: vdf.loads(library_folders, merge_duplicate_keys=False)),
            ("TextRealLocalConfig", len(local_config.encode()), lambda: vdf.loads(local_config, merge_duplicate_keys=False)),
            ("TextGenerated20MB", len(big_text.encode()), lambda: vdf.loads(big_text, merge_duplicate_keys=False)),
        ]
        print("%-38s %12s %12s %9s" % ("warm", "C++", "python3-vdf", "ratio"))
        for name, size, parse in warm:
            row(name, "MB/s", cpp[name]["bytes_per_second"] / 1e6, size / measure(parse) / 1e6)

        steam = os.path.join(installation, "Steam")
        python_snapshot(steam)
        python_ms = measure(lambda: python_snapshot(steam), 0.1) * 1e3
        ours = cpp["BuildLocalSnapshot1000RealShapedGames"]
        row("LocalSnapshot1000RealShapedGames", "ms", ours["cpu_time"], python_ms)

        # One game's local read: python3-vdf parses the same two files once each.
        stats730 = read(os.path.join(real, "schema-bin/RohanDreyer-Rohan/UserGameStats_439809366_730.bin"))
        python_ms = measure(lambda: (vdf.binary_loads(schema730, merge_duplicate_keys=False),
                                     vdf.binary_loads(stats730, merge_duplicate_keys=False))) * 1e3
        row("LocalGameRead730", "ms", cpp["LocalGameRead730"]["cpu_time"], python_ms)

        print("%-38s %12s %12s %9s" % ("first parse, fresh process (median)", "C++", "python3-vdf", "ratio"))
        first = os.path.join(args.build, "bin", "bench_keyvalues_first_parse")
        for name, paths in (("BinaryRealSet", real_set_paths), ("BinaryGenerated20MB", [big_binary_path]),
                            ("TextGenerated20MB", [big_text_path])):
            size = sum(os.path.getsize(path) for path in paths)
            ours = first_parse_seconds([first] + paths, args.repetitions)
            theirs = first_parse_seconds([PYTHON, "-c", FIRST_PARSE] + paths, args.repetitions)
            row(name, "MB/s", size / ours / 1e6, size / theirs / 1e6)


if __name__ == "__main__":
    main()
