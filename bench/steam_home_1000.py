#!/usr/bin/python3
"""Writes a Steam home shaped like a real one, for running the app against it.

    python3 bench/steam_home_1000.py HOME [real-steam folder]

HOME gets "Library/Application Support/Steam" with 1,000 games over two libraries: each a
real manifest (its app id swapped in), a real schema (many small achievements) and a real
stats file of the most recent account (account id 456), the real files taken in turn, plus
a localconfig.vdf with a playtime per game and a registry.vdf. The same shape as the
real-shaped snapshot case of KeyValuesParseBench.cpp.
"""
import glob
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def real_files(real, folder, pattern):
    paths = sorted(glob.glob(os.path.join(real, folder, "**", pattern), recursive=True))
    files = []
    for path in paths:
        with open(path, "rb") as handle:
            files.append(handle.read())
    return files


def main():
    home = os.path.abspath(sys.argv[1])
    real = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "shared", "real-steam")
    steam = os.path.join(home, "Library", "Application Support", "Steam")
    second = os.path.join(home, "Games")
    write(os.path.join(steam, "config", "loginusers.vdf"),
          b'"users"\n{\n\t"76561197960266184"\n\t{\n\t\t"AccountName"\t\t"bench"\n'
          b'\t\t"PersonaName"\t\t"Bench"\n\t\t"MostRecent"\t\t"1"\n\t}\n}\n')
    write(os.path.join(steam, "registry.vdf"),
          b'"Registry"\n{\n\t"HKCU"\n\t{\n\t\t"Software"\n\t\t{\n\t\t\t"Valve"\n\t\t\t{\n\t\t\t\t"Steam"\n'
          b'\t\t\t\t{\n\t\t\t\t\t"language"\t\t"english"\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n')
    write(os.path.join(steam, "steamapps", "libraryfolders.vdf"),
          ('"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n\t"1"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n}\n'
           % (steam, second)).encode())
    manifests = real_files(real, "vdf", "appmanifest_*.acf")
    schemas = real_files(real, "schema-bin", "UserGameStatsSchema_*.bin")
    stats = real_files(real, "schema-bin", "UserGameStats_*.bin")
    if not manifests or not schemas or not stats:
        sys.exit("no real Steam files under " + real)
    app_id_line = re.compile(rb'("appid"\s+")\d+"')
    apps = []
    for i in range(1000):
        app_id = 1000 + i
        library = steam if i % 2 == 0 else second
        manifest = app_id_line.sub(rb'\g<1>%d"' % app_id, manifests[i % len(manifests)])
        write(os.path.join(library, "steamapps", "appmanifest_%d.acf" % app_id), manifest)
        write(os.path.join(steam, "appcache", "stats", "UserGameStatsSchema_%d.bin" % app_id), schemas[i % len(schemas)])
        write(os.path.join(steam, "appcache", "stats", "UserGameStats_456_%d.bin" % app_id), stats[i % len(stats)])
        apps.append(b'\t\t\t\t\t"%d"\n\t\t\t\t\t{\n\t\t\t\t\t\t"LastPlayed"\t\t"1706249167"\n'
                    b'\t\t\t\t\t\t"Playtime"\t\t"%d"\n\t\t\t\t\t}\n' % (app_id, 30 + i))
    write(os.path.join(steam, "userdata", "456", "config", "localconfig.vdf"),
          b'"UserLocalConfigStore"\n{\n\t"Software"\n\t{\n\t\t"Valve"\n\t\t{\n\t\t\t"Steam"\n\t\t\t{\n'
          b'\t\t\t\t"apps"\n\t\t\t\t{\n' + b"".join(apps) + b'\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n')


if __name__ == "__main__":
    main()
