#!/usr/bin/env python3
"""Fails when a source under src/ is not portable C++ for the three desktops.

- A header that only POSIX or Linux (or only Windows) provides is included only by src/base/platform_<facility>.cpp,
  the one small file per facility that writes each system's branch.
- No GNU extensions: no __int128, no __builtin_ calls, no typeof, no #include_next, and
  __attribute__ only inside a macro definition. (Arrays of variable length are refused by the compiler: -Wvla.)
Usage: check_portable.py [project root]
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
src = root / "src"

SYSTEM_HEADERS = {
    # POSIX and Linux
    "unistd.h", "fcntl.h", "dirent.h", "pwd.h", "grp.h", "dlfcn.h", "termios.h", "pthread.h", "poll.h", "spawn.h",
    "libgen.h", "strings.h", "sched.h", "syslog.h", "utime.h", "glob.h", "fnmatch.h", "wordexp.h", "semaphore.h",
    "err.h", "execinfo.h", "getopt.h", "mntent.h", "endian.h", "byteswap.h", "features.h", "alloca.h", "malloc.h",
    "utmp.h", "ftw.h", "langinfo.h", "iconv.h", "regex.h", "netdb.h", "ifaddrs.h", "paths.h",
    # Windows
    "windows.h", "io.h", "direct.h", "process.h", "winsock2.h", "shlobj.h", "shellapi.h", "conio.h",
}
SYSTEM_FOLDERS = ("sys/", "linux/", "asm/", "bits/", "netinet/", "arpa/", "net/", "mach/", "CoreFoundation/")

include = re.compile(r'^\s*#\s*include\s*<([^>]+)>')
extensions = [
    (re.compile(r"\b__int128\b"), "__int128 (a GNU extension)"),
    (re.compile(r"\b__builtin_\w+"), "a compiler builtin (a GNU extension)"),
    (re.compile(r"\b(__typeof__|typeof)\s*\("), "typeof (a GNU extension)"),
    (re.compile(r"^\s*#\s*include_next\b"), "#include_next (a GNU extension)"),
]
attribute = re.compile(r"\b__attribute__\b")


def allowed_system_include(path):
    return path.parent == src / "base" and path.name.startswith("platform_") and path.suffix == ".cpp"


def strip_comments_and_strings(line):
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    line = re.sub(r"'(\\.|[^'\\])*'", "''", line)
    return line.split("//", 1)[0]


problems = []
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp", ".in"):
        continue
    in_macro = False
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path.relative_to(root)}:{number}"
        m = include.match(raw)
        if m:
            header = m.group(1).strip()
            if (header in SYSTEM_HEADERS or header.startswith(SYSTEM_FOLDERS)) and not allowed_system_include(path):
                problems.append(f"{where}: <{header}> is a system-only header; include it only in "
                                f"src/base/platform_<facility>.cpp, with the other systems' branch written")
            continue
        line = strip_comments_and_strings(raw)
        starts_macro = re.match(r"^\s*#\s*define\b", line) is not None
        if attribute.search(line) and not (in_macro or starts_macro):
            problems.append(f"{where}: __attribute__ outside a macro (a GNU extension)")
        for pattern, what in extensions:
            if pattern.search(line):
                problems.append(f"{where}: {what}")
        in_macro = (in_macro or starts_macro) and raw.rstrip().endswith("\\")

for p in problems:
    print(p)
if problems:
    sys.exit(1)
print("portable: no system-only header outside src/base/platform_*.cpp, no GNU extension in src/")
