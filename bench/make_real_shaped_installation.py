#!/usr/bin/python3
"""Writes a Steam installation shaped like a real one, with python3-vdf, for the benches.

    /usr/bin/python3 bench/make_real_shaped_installation.py TARGET [GAMES] [real-steam folder]

TARGET/Steam is the Steam folder, TARGET/Games a second library. Each of the GAMES games
(1,000 by default) gets a real app manifest, a real achievement schema (many small
achievements each) and a real user stats file of the most recent account, the real files
taken in turn; every file is loaded and written again by python3-vdf with the game's own
app id, so the bytes come from another writer than the one the readers are tested with.
"""
import os
import sys

import vdf

HERE = os.path.dirname(os.path.abspath(__file__))
STEAM_ID = 76561197960266184
ACCOUNT_ID = STEAM_ID - 76561197960265728


def named_real_files(real, folder, predicate):
    found = []
    for root, _, names in os.walk(os.path.join(real, folder)):
        found += [os.path.join(root, name) for name in names if predicate(name)]
    return sorted(found)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    target = os.path.abspath(sys.argv[1])
    games = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    real = sys.argv[3] if len(sys.argv) > 3 else os.path.join(HERE, "..", "..", "shared", "real-steam")
    steam = os.path.join(target, "Steam")
    second = os.path.join(target, "Games")

    manifests = []
    for path in named_real_files(real, "vdf", lambda name: name.endswith(".acf")):
        with open(path, encoding="utf-8") as f:
            manifests.append(vdf.load(f, merge_duplicate_keys=False))
    schemas, stats = [], []
    for path in named_real_files(real, "schema-bin", lambda name: name.endswith(".bin")):
        with open(path, "rb") as f:
            tree = vdf.binary_loads(f.read(), merge_duplicate_keys=False)
        (schemas if "Schema_" in path else stats).append(tree)

    write(os.path.join(steam, "config", "loginusers.vdf"), vdf.dumps(
        {"users": {str(STEAM_ID): {"AccountName": "bench", "PersonaName": "Bench", "MostRecent": "1",
                                   "Timestamp": "1706249167"}}}, pretty=True).encode())
    write(os.path.join(steam, "steamapps", "libraryfolders.vdf"), vdf.dumps(
        {"libraryfolders": {"0": {"path": steam, "label": ""}, "1": {"path": second, "label": ""}}},
        pretty=True).encode())

    for i in range(games):
        app_id = str(1000 + i)
        library = steam if i % 2 == 0 else second
        manifest = manifests[i % len(manifests)]
        state = dict(next(iter(manifest.values())))
        state["appid"] = app_id
        state["name"] = "Game " + app_id
        state["installdir"] = "Game" + app_id
        write(os.path.join(library, "steamapps", "appmanifest_%s.acf" % app_id),
              vdf.dumps({"AppState": state}, pretty=True).encode())
        schema = schemas[i % len(schemas)]
        write(os.path.join(steam, "appcache", "stats", "UserGameStatsSchema_%s.bin" % app_id),
              vdf.binary_dumps({app_id: next(iter(schema.values()))}))
        write(os.path.join(steam, "appcache", "stats", "UserGameStats_%d_%s.bin" % (ACCOUNT_ID, app_id)),
              vdf.binary_dumps(stats[i % len(stats)]))


if __name__ == "__main__":
    main()
