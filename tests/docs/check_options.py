#!/usr/bin/env python3
"""Holds the options each command's --help lists against the command-line page and the manual page.

Usage: check_options.py VELMORA_CLI SOURCE_DIR
For every command `velmora-cli --help` lists, the options of `velmora-cli COMMAND --help` (its "Options:" block)
must be exactly the options of the "| Option |" table in the command's "## COMMAND" section of
docs/command-line.md, and exactly the options of the command's synopsis in packaging/velmora-cli.1 (its
`.SY "velmora-cli COMMAND"` blocks, where an option is named once, by its letter or its long name); each must
have its own entry in the manual's OPTIONS section, and the synopsis of the command on the page's commands table
may name only options the command has. -h/--help, which
every command takes, is held once: in the manual's OPTIONS and on the page. A failure names the command, the
option and where it is missing or too much.
"""
import os
import re
import subprocess
import sys

CLI, SOURCE = sys.argv[1:3]
PAGE = os.path.join(SOURCE, "docs", "command-line.md")
MANUAL = os.path.join(SOURCE, "packaging", "velmora-cli.1")
OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z-]*")
HELP_OPTIONS = {"-h", "--help"}
failures = []


def help_of(*argv):
    done = subprocess.run([CLI, *argv], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit("velmora-cli %s failed: %r" % (" ".join(argv), done.stderr))
    return done.stdout.decode("utf-8")


def commands():
    text = help_of("--help")
    block = text.split("Commands:\n", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in block.splitlines() if line.strip()]


def help_options(command):
    """The options of the "Options:" block (each line that starts with a dash names one or two), and each
    letter's long name ("-o" for "--output")."""
    text = help_of(command, "--help")
    block = text.split("\nOptions:\n", 1)[1].split("\n\n", 1)[0]
    found, long_names = set(), {}
    for line in block.splitlines():
        letter, name = re.match(r"\s*(-[a-zA-Z])?(?:,\s*)?(--[a-z][a-z-]*)?", line).groups()
        found.update(option for option in (letter, name) if option)
        if letter and name:
            long_names[letter] = name
    return found, long_names


def page_sections(page):
    """Each "## NAME" section of the page: its lines up to the next heading of that level."""
    sections, name = {}, None
    for line in page.splitlines():
        if line.startswith("## "):
            name = line[3:].strip().strip("`").replace("velmora-cli ", "")
            sections[name] = []
        elif name is not None:
            sections[name].append(line)
    return sections


def page_options(lines):
    """The first cells of the first table headed "| Option |" in a section, or None without one."""
    start = next((i for i, line in enumerate(lines) if line.startswith("| Option |")), None)
    if start is None:
        return None
    found = set()
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        found.update(OPTION.findall(line.split(" | ", 1)[0]))
    return found


def page_synopsis(page, command):
    """The options of the command's row in the page's commands table."""
    match = re.search(r"^\| `velmora-cli %s ([^`]*)` \|" % re.escape(command), page, re.MULTILINE)
    return set(OPTION.findall(match.group(1))) if match else None


def manual_text(raw):
    """The page with its dashes unescaped and its font changes (\\fB, \\fR, ...) left out."""
    return re.sub(r"\\f[BIRP]", "", raw.replace("\\-", "-"))


def manual_synopsis(manual, command):
    found, inside = None, False
    for line in manual.splitlines():
        if line.startswith(".SY"):
            inside = line.split(None, 1)[1:] == ['"velmora-cli %s"' % command]
            if inside and found is None:
                found = set()
        elif line.startswith(".YS"):
            inside = False
        elif inside:
            found.update(OPTION.findall(line))
    return found


def manual_entries(manual):
    """The options named by the tag line of each .TP entry of the OPTIONS section."""
    section = manual.split("\n.SH OPTIONS\n", 1)[1].split("\n.SH ", 1)[0].splitlines()
    found = set()
    for i, line in enumerate(section):
        if line == ".TP" and i + 1 < len(section):
            found.update(OPTION.findall(section[i + 1]))
    return found


def compare(command, wanted, got, where):
    for name in sorted(wanted - got):
        failures.append("%s: %s is in --help but not in %s" % (command, name, where))
    for name in sorted(got - wanted):
        failures.append("%s: %s is in %s but not in --help" % (command, name, where))


def main():
    with open(PAGE, encoding="utf-8") as f:
        page = f.read()
    with open(MANUAL, encoding="utf-8") as f:
        manual = manual_text(f.read())
    sections = page_sections(page)
    entries = manual_entries(manual)
    names = commands()
    if len(names) < 7:
        sys.exit("velmora-cli --help lists only %r" % names)
    for command in names:
        wanted, long_names = help_options(command)
        if not HELP_OPTIONS <= wanted:
            failures.append("%s: --help does not list -h, --help" % command)
        wanted -= HELP_OPTIONS
        if command not in sections:
            failures.append("%s: docs/command-line.md has no \"## %s\" section" % (command, command))
        else:
            table = page_options(sections[command])
            if table is None:
                failures.append("%s: the \"## %s\" section of docs/command-line.md has no | Option | table" %
                                (command, command))
            else:
                compare(command, wanted, table, "the options table of docs/command-line.md")
        synopsis = page_synopsis(page, command)
        if synopsis is None:
            failures.append("%s: the commands table of docs/command-line.md has no row for it" % command)
        else:
            for name in sorted(synopsis - wanted):
                failures.append("%s: %s is in the commands table of docs/command-line.md but not in --help" %
                                (command, name))
        man = manual_synopsis(manual, command)
        if man is None:
            failures.append('%s: packaging/velmora-cli.1 has no .SY "velmora-cli %s"' % (command, command))
        else:
            # a synopsis names an option once, by its letter or its long name
            def canonical(options):
                return {long_names.get(option, option) for option in options}

            compare(command, canonical(wanted), canonical(man), "the synopsis of packaging/velmora-cli.1")
        for name in sorted(wanted - entries):
            failures.append("%s: %s has no entry in the OPTIONS of packaging/velmora-cli.1" % (command, name))
    for name in sorted(HELP_OPTIONS - entries):
        failures.append("%s has no entry in the OPTIONS of packaging/velmora-cli.1" % name)
    if "`--help`" not in page:
        failures.append("docs/command-line.md does not name --help")
    for failure in failures:
        print("FAILED: " + failure)
    print("%d commands compared, %d failures" % (len(names), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
