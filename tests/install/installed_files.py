#!/usr/bin/env python3
"""Installs the build into a scratch folder and checks the installed files as a distribution would: the
executable, the support image where the installed program looks for it, the desktop entry, the AppStream
metadata, the file type, the icons, and the command-line companion with its manual.

Usage: installed_files.py <cmake executable> <build folder>; exits 77 (skipped) when a validator is missing.
"""
import configparser
import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

APP_ID = "org.example.Velmora"
VALIDATORS = {"desktop-file-validate": "desktop-file-utils", "appstreamcli": "appstream"}
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def validate(*command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check(done.returncode == 0, "%s rejected the file:\n%s" % (command[0], done.stdout))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def check_program(usr):
    program = os.path.join(usr, "bin", "velmora")
    check(os.access(program, os.X_OK), "bin/velmora is missing or not executable")
    # the installed program takes <prefix>/share/velmora as its own folder because bin/ has no resources/
    check(not os.path.exists(os.path.join(usr, "bin", "resources")), "bin/resources would hide share/velmora")
    image = os.path.join(usr, "share", "velmora", "resources", "Tivorn.png")
    check(os.path.isfile(image) and png_size(image), "share/velmora/resources/Tivorn.png is missing or no PNG")


def check_companion(usr):
    program = os.path.join(usr, "bin", "velmora-cli")
    if not check(os.access(program, os.X_OK), "bin/velmora-cli is missing or not executable"):
        return
    # the companion runs without a display and links no widget or GUI library
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    done = subprocess.run([program, "--version"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
    check(done.returncode == 0 and done.stdout.startswith("velmora-cli "), "velmora-cli --version failed: " + done.stdout)
    if shutil.which("ldd"):
        linked = subprocess.run(["ldd", program], stdout=subprocess.PIPE, text=True).stdout
        check("libQt5Widgets" not in linked and "libQt5Gui" not in linked, "velmora-cli links a GUI library")
    manual = os.path.join(usr, "share", "man", "man1", "velmora-cli.1.gz")
    if not check(os.path.isfile(manual), "share/man/man1/velmora-cli.1.gz is missing"):
        return
    with gzip.open(manual, "rt", encoding="utf-8") as f:
        text = f.read()
    check(text.startswith(".\\\"") and ".TH VELMORA-CLI 1" in text, "the manual is no manual page")
    for command in ("check", "convert", "export", "keymap"):
        check("velmora-cli %s\"" % command in text, "the manual's synopsis lacks " + command)
    if shutil.which("groff"):
        done = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=text, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        check(done.returncode == 0 and done.stdout == "", "groff warns about the manual:\n" + done.stdout)


def check_desktop_entry(usr):
    path = os.path.join(usr, "share", "applications", APP_ID + ".desktop")
    if not check(os.path.isfile(path), "the desktop entry is missing"):
        return
    validate("desktop-file-validate", path)
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    section = entry["Desktop Entry"]
    check(section.get("Exec", "").split()[0] == "velmora", "Exec does not start the installed velmora")
    check(section.get("Icon") == APP_ID, "Icon is not " + APP_ID)
    check("application/x-plist" in section.get("MimeType", "").split(";"), "MimeType lacks application/x-plist")
    categories = section.get("Categories", "").split(";")
    check(all(c in categories for c in ("AudioVideo", "Audio", "Midi")), "Categories lack AudioVideo;Audio;Midi")


def check_metainfo(usr):
    path = os.path.join(usr, "share", "metainfo", APP_ID + ".metainfo.xml")
    if not check(os.path.isfile(path), "the AppStream metadata is missing"):
        return
    validate("appstreamcli", "validate", "--no-net", path)
    root = ElementTree.parse(path).getroot()
    check(root.findtext("id") == APP_ID, "the metadata's id is not " + APP_ID)
    check(root.find("launchable").text == APP_ID + ".desktop", "the metadata does not launch the desktop entry")
    check("@" not in ElementTree.tostring(root, encoding="unicode"), "a build variable was left unfilled")


def check_file_type(usr):
    path = os.path.join(usr, "share", "mime", "packages", APP_ID + ".xml")
    if not check(os.path.isfile(path), "the file type description is missing"):
        return
    types = ElementTree.parse(path).getroot().findall(MIME_NS + "mime-type")
    plist = [t for t in types if t.get("type") == "application/x-plist"]
    check(plist and any(g.get("pattern") == "*.plist" for g in plist[0].findall(MIME_NS + "glob")),
          "application/x-plist is not given the *.plist pattern")


def check_icons(usr):
    icons = os.path.join(usr, "share", "icons", "hicolor")
    svg = os.path.join(icons, "scalable", "apps", APP_ID + ".svg")
    if check(os.path.isfile(svg), "the scalable icon is missing"):
        check(ElementTree.parse(svg).getroot().tag.endswith("svg"), "the scalable icon is no SVG")
    for size in ICON_SIZES:
        png = os.path.join(icons, "%dx%d" % (size, size), "apps", APP_ID + ".png")
        check(os.path.isfile(png) and png_size(png) == (size, size), "the %d px icon is missing or misdrawn" % size)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    cmake, build = sys.argv[1], sys.argv[2]
    missing = sorted({package for tool, package in VALIDATORS.items() if shutil.which(tool) is None})
    if missing:
        # on CI a missing tool is a broken install step, never a skip
        verdict = "FAIL" if os.environ.get("CI") else "SKIP"
        print(verdict + ": checking the installed files needs the Debian packages: " + " ".join(missing))
        return 1 if verdict == "FAIL" else 77
    with tempfile.TemporaryDirectory(prefix="velmora-install-") as stage:
        done = subprocess.run([cmake, "--install", build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=stage),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            print("FAIL: cmake --install failed:\n" + done.stdout)
            return 1
        usr = os.path.join(stage, "usr")
        for step in (check_program, check_companion, check_desktop_entry, check_metainfo, check_file_type, check_icons):
            step(usr)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print("installed files: program, support image, desktop entry, metadata, file type, icons, companion and "
          "its manual all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
