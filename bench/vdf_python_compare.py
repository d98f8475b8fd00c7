#!/usr/bin/python3
"""Parse speed of Debian's python3-vdf on the files the C++ bench uses, in MB/s.

Run with the system Python (apt-get install python3-vdf):
    /usr/bin/python3 bench/vdf_python_compare.py [real-steam folder]
The generated 20 MB files are rebuilt here with the same shapes as in
KeyValuesParseBench.cpp, so both sides parse the same bytes.
"""
import os
import struct
import sys
import time

import vdf

HERE = os.path.dirname(os.path.abspath(__file__))
REAL = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "shared", "real-steam")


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


def measure(name, size, parse, min_seconds=1.0):
    runs = 0
    start = time.perf_counter()
    while True:
        parse()
        runs += 1
        elapsed = time.perf_counter() - start
        if elapsed >= min_seconds:
            break
    print("%-36s %10d bytes %9.2f MB/s" % (name, size, size * runs / elapsed / 1e6))


def main():
    with open(os.path.join(REAL, "schema-bin/RohanDreyer-Rohan/UserGameStatsSchema_730.bin"), "rb") as f:
        schema = f.read()
    texts = {}
    for name, path in (("TextRealLibraryFolders", "vdf/perXautomatik-win-dotfiles/libraryfolders.vdf"),
                       ("TextRealLocalConfig", "vdf/AndreyPepper-steam/localconfig.excerpt.vdf")):
        with open(os.path.join(REAL, path), encoding="utf-8") as f:
            texts[name] = f.read()
    big_binary = generated_binary(20 * 1024 * 1024)
    big_text = generated_text(20 * 1024 * 1024)

    measure("BinaryRealSchema730", len(schema), lambda: vdf.binary_loads(schema, merge_duplicate_keys=False))
    real_set = real_files("schema-bin", ".bin")
    measure("BinaryRealSet", sum(len(data) for data in real_set),
            lambda: [vdf.binary_loads(data, merge_duplicate_keys=False) for data in real_set])
    measure("BinaryGenerated20MB", len(big_binary), lambda: vdf.binary_loads(big_binary, merge_duplicate_keys=False))
    for name, text in texts.items():
        measure(name, len(text.encode()), lambda text=text: vdf.loads(text, merge_duplicate_keys=False))
    measure("TextGenerated20MB", len(big_text.encode()), lambda: vdf.loads(big_text, merge_duplicate_keys=False))

    # The parses of the C++ bench's real-shaped 1,000-game snapshot: every manifest, schema
    # and stats file once, the real files taken in turn (no file reads, no counting).
    manifests = [data.decode("utf-8") for data in real_files("vdf", ".acf")]
    schemas = [data for name, data in named_real_files("schema-bin", ".bin") if "Schema_" in name]
    stats = [data for name, data in named_real_files("schema-bin", ".bin") if "Schema_" not in name]

    def snapshot():
        for i in range(1000):
            vdf.loads(manifests[i % len(manifests)], merge_duplicate_keys=False)
            vdf.binary_loads(schemas[i % len(schemas)], merge_duplicate_keys=False)
            vdf.binary_loads(stats[i % len(stats)], merge_duplicate_keys=False)

    start = time.perf_counter()
    snapshot()
    print("%-36s %10.1f ms" % ("LocalSnapshot1000RealShapedParses", (time.perf_counter() - start) * 1000))


def named_real_files(folder, suffix):
    found = []
    for root, _, names in os.walk(os.path.join(REAL, folder)):
        for name in names:
            if name.endswith(suffix):
                found.append(os.path.join(root, name))
    found.sort()
    out = []
    for path in found:
        with open(path, "rb") as f:
            out.append((os.path.basename(path), f.read()))
    return out


def real_files(folder, suffix):
    return [data for _, data in named_real_files(folder, suffix)]


if __name__ == "__main__":
    main()
