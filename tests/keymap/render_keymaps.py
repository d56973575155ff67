#!/usr/bin/env python3
"""Draws keyboard maps with velmora-cli and renders them to images: the SVG and the PNG output (the PNG
through rsvg-convert, which velmora-cli runs), and the HTML page through headless chromium. The images
stay in the artefacts folder for a person to look at; this checks that each one is a real picture: a PNG of
a sensible size that is not blank. Exits 77 (skipped) when rsvg-convert or chromium is missing.

usage: render_keymaps.py VELMORA_CLI ARTEFACTS_DIR DATA_DIR CORPUS_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77
BLANK_DETAIL = 0.012
CORPUS_SETS = ["BBCSO-Violins-1.plist", "Muting-CC1.plist", "AR1-Brass.plist"]


def png_summary(path):
    """Width, height and compressed bytes per pixel: a blank picture packs to well under 0.01 byte per pixel,
    a keyboard map with its lines and text to several times that."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    width, height = struct.unpack(">II", data[16:24])
    idat = b""
    pos = 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    zlib.decompress(idat)  # a damaged stream raises here
    return width, height, len(idat) / max(1, width * height)


def check_png(path, failures):
    width, height, detail = png_summary(path)
    print(f"{os.path.basename(path)}: {width}x{height}, {detail:.3f} compressed bytes per pixel")
    if width < 300 or height < 300:
        failures.append(f"{path}: only {width}x{height}")
    if detail < BLANK_DETAIL:
        failures.append(f"{path}: blank")


def run(command):
    result = subprocess.run(command, capture_output=True, timeout=180)
    if result.returncode != 0:
        raise RuntimeError(f"{command[0]} failed ({result.returncode}): {result.stderr.decode(errors='replace')}")
    return result


def screenshot(chromium, html, png):
    with tempfile.TemporaryDirectory() as profile:
        run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             f"--user-data-dir={profile}", "--hide-scrollbars", "--window-size=1200,1800",
             f"--screenshot={png}", "file://" + os.path.abspath(html)])


def main():
    cli, artefacts, data_dir, corpus = sys.argv[1:5]
    rsvg = shutil.which("rsvg-convert")
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not rsvg or not chromium:
        print("skipped: rendering needs rsvg-convert (librsvg2-bin) and chromium "
              f"(found: rsvg-convert {bool(rsvg)}, chromium {bool(chromium)})")
        return SKIPPED
    os.makedirs(artefacts, exist_ok=True)
    inputs = [(os.path.join(data_dir, "example.plist"), "example", [])]
    inputs.append((os.path.join(data_dir, "example.plist"), "example-all", ["--range", "all"]))
    for name in CORPUS_SETS:
        path = os.path.join(corpus, "real", name)
        if os.path.exists(path):
            inputs.append((path, "corpus-" + name[:-len(".plist")], []))
        else:
            print(f"note: corpus set {path} not found, not drawn")
    failures = []
    for source, stem, options in inputs:
        base = os.path.join(artefacts, stem)
        for ext in ("svg", "png", "html"):
            run([cli, "keymap", source, "-o", f"{base}.{ext}"] + options)
        check_png(f"{base}.png", failures)
        screenshot(chromium, f"{base}.html", f"{base}-html.png")
        check_png(f"{base}-html.png", failures)
    print(f"images kept in {artefacts}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
