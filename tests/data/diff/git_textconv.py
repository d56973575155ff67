#!/usr/bin/env python3
"""git's textconv round with velmora-cli show, in a throwaway repository: a binary set committed twice, then
`git diff` and `git log -p` must show the changed articulations as lines, never "Binary files differ".

usage: git_textconv.py VELMORA_CLI SCRATCH_DIR
The two set-up lines are read from the page that gives them to users, docs/command-line.md.
"""
import os
import plistlib
import re
import shlex
import shutil
import subprocess
import sys


def set_document(velocity, extra_row):
    rows = [
        {"ArticulationID": 1, "ID": 1001, "Name": "Legato",
         "Output": [{"Status": "Note On", "MB1": 24, "ValueLow": velocity}]},
        {"ArticulationID": 2, "ID": 1002, "Name": "Staccato", "Output": [{"Status": "Controller", "MB1": 32,
                                                                         "ValueLow": 5}]},
    ]
    if extra_row:
        rows.append({"ArticulationID": 3, "ID": 1003, "Name": "Pizz", "Output": [{"Status": "Note On", "MB1": 26}]})
    return {"Name": "Strings", "SwitchingEnabled": 1, "Articulations": rows,
            "Switches": [{"ID": 1001, "Status": "Note On", "MB1": 0}]}


def documented_setup():
    """The .gitattributes line and the textconv command of the sh block in docs/command-line.md that sets them."""
    page = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "docs", "command-line.md")
    with open(page, encoding="utf-8") as f:
        blocks = re.findall(r"```sh\n(.*?)```", f.read(), re.DOTALL)
    block = next((b for b in blocks if "diff.velmora.textconv" in b), None)
    if block is None:
        sys.exit("docs/command-line.md gives no textconv lines")
    echo, config = (shlex.split(line) for line in block.strip().splitlines())
    if echo[0] != "echo" or echo[2:] != [">>", ".gitattributes"] or config[:2] != ["git", "config"]:
        sys.exit(f"docs/command-line.md's textconv lines changed: {block!r}")
    return echo[1], config[2], config[3]


def git(repo, *args):
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", HOME=repo, GIT_PAGER="cat", PAGER="cat", LC_ALL="C")
    done = subprocess.run(["git", *args], cwd=repo, env=env, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"git {' '.join(args)} failed: {done.stderr}")
    return done.stdout


def expect(text, wanted, unwanted, what):
    for line in wanted:
        if line not in text.splitlines():
            sys.exit(f"{what}: no line {line!r} in:\n{text}")
    for line in unwanted:
        if line in text:
            sys.exit(f"{what}: {line!r} in:\n{text}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    cli, scratch = sys.argv[1], sys.argv[2]
    if shutil.which("git") is None:
        print("SKIPPED: git is not installed")
        return 77
    repo = os.path.join(scratch, "repository")
    shutil.rmtree(repo, ignore_errors=True)
    os.makedirs(repo)
    git(repo, "init", "-q")
    git(repo, "config", "user.name", "Test")
    git(repo, "config", "user.email", "test@example.org")
    # the two lines docs/command-line.md gives, with the program's full path
    attributes, key, textconv = documented_setup()
    if not textconv.startswith("velmora-cli "):
        sys.exit(f"docs/command-line.md's textconv command is {textconv!r}")
    with open(os.path.join(repo, ".gitattributes"), "w") as out:
        out.write(attributes + "\n")
    git(repo, "config", key, f"'{cli}'" + textconv[len("velmora-cli"):])
    path = os.path.join(repo, "Strings.plist")
    with open(path, "wb") as out:
        plistlib.dump(set_document(100, False), out, fmt=plistlib.FMT_BINARY)
    git(repo, "add", ".")
    git(repo, "commit", "-q", "-m", "first")
    with open(path, "wb") as out:
        plistlib.dump(set_document(90, True), out, fmt=plistlib.FMT_BINARY)
    with open(path, "rb") as check:
        if not check.read().startswith(b"bplist00"):
            sys.exit("the set was not written in binary form")
    git(repo, "commit", "-q", "-am", "second")
    wanted = ['-1 "Legato": out Note On C0 vel 100; trigger Note On C-2; id 1001; switch id 1001',
              '+1 "Legato": out Note On C0 vel 90; trigger Note On C-2; id 1001; switch id 1001',
              '+3 "Pizz": out Note On D0; id 1003',
              ' 2 "Staccato": out Controller 32 value 5; id 1002']
    unwanted = ["Binary files", "bplist00"]
    expect(git(repo, "diff", "HEAD~1", "HEAD"), wanted, unwanted, "git diff")
    log = git(repo, "log", "-p")
    expect(log, wanted, unwanted, "git log -p")
    # the first commit shows the whole set as added lines
    expect(log, ['+map "Strings"', '+key "SwitchingEnabled" 1'], [], "git log -p, first commit")
    print("git diff and git log -p show the binary set's changes as lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
