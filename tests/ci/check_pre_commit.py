#!/usr/bin/env python3
"""Runs the project's pre-commit hooks as a repository that uses them would: a throwaway hooks repository holds
.pre-commit-hooks.yaml as the working tree has it, and a throwaway repository of sets installs velmora-check
(and velmora-check-strict) with Debian's pre-commit. A commit with a broken set is stopped with the problem on
screen; a clean one passes; the strict hook stops a warning that the plain one lets through.
Usage: check_pre_commit.py <project root> <velmora-cli> <scratch folder>; says SKIPPED and exits 77 without
pre-commit (Debian: pre-commit, which the test command installs) or git.
"""
import os
import pathlib
import plistlib
import shutil
import subprocess
import sys

root, cli, scratch = (pathlib.Path(argument).resolve() for argument in sys.argv[1:4])
for program in ("pre-commit", "git"):
    if shutil.which(program) is None:
        print(f"SKIPPED: {program} is not installed (Debian: {program})")
        sys.exit(77)

shutil.rmtree(scratch, ignore_errors=True)
hooks, sets = scratch / "hooks", scratch / "sets"
env = dict(os.environ, PATH=f"{cli.parent}{os.pathsep}{os.environ['PATH']}", PRE_COMMIT_HOME=str(scratch / "cache"),
           GIT_AUTHOR_NAME="Test", GIT_AUTHOR_EMAIL="test@example.org", GIT_COMMITTER_NAME="Test",
           GIT_COMMITTER_EMAIL="test@example.org", GIT_CONFIG_GLOBAL=os.devnull, GIT_CONFIG_NOSYSTEM="1")
env.pop("GIT_DIR", None)
failures = []


def run(*arguments, cwd):
    done = subprocess.run(arguments, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def expect(condition, text):
    if not condition:
        failures.append(text)


def git(*arguments, cwd):
    status, out = run("git", *arguments, cwd=cwd)
    if status != 0:
        print(f"git {' '.join(arguments)} failed:\n{out}")
        sys.exit(1)
    return out


def articulation_set(name, ids):
    return plistlib.dumps({"Name": name, "SwitchingEnabled": 1,
                           "Articulations": [{"ArticulationID": n, "ID": i, "Name": f"Art {n}",
                                              "Output": [{"Status": "Note On", "MB1": 20 + n}]}
                                             for n, i in enumerate(ids, 1)],
                           "Switches": [{"ID": i, "Status": "Note On", "MB1": 100 + n, "Mode": "Permanent"}
                                        for n, i in enumerate(ids, 1)]})


# the hooks repository: the manifest as the working tree holds it, committed
hooks.mkdir(parents=True)
shutil.copy(root / ".pre-commit-hooks.yaml", hooks / ".pre-commit-hooks.yaml")
git("init", "-q", cwd=hooks)
git("add", ".", cwd=hooks)
git("commit", "-q", "-m", "hooks", cwd=hooks)
rev = git("rev-parse", "HEAD", cwd=hooks).strip()


def configure(hook):
    (sets / ".pre-commit-config.yaml").write_text(
        f"repos:\n- repo: {hooks.as_uri()}\n  rev: {rev}\n  hooks:\n  - id: {hook}\n", encoding="utf-8")


sets.mkdir()
git("init", "-q", cwd=sets)
configure("velmora-check")
status, out = run("pre-commit", "install", cwd=sets)
expect(status == 0, f"pre-commit install failed:\n{out}")
git("add", ".pre-commit-config.yaml", cwd=sets)
status, out = run("git", "commit", "-q", "-m", "configuration", cwd=sets)
expect(status == 0, f"a commit without sets should pass:\n{out}")

# a clean set passes
(sets / "Strings.plist").write_bytes(articulation_set("Strings.plist", [1001, 1002]))
git("add", "Strings.plist", cwd=sets)
status, out = run("git", "commit", "-q", "-m", "a clean set", cwd=sets)
expect(status == 0 and "velmora-check" in out and "Passed" in out, f"a clean set should pass:\n{out}")

# a set whose rows share an ID is stopped, with the problem on screen
(sets / "Broken.plist").write_bytes(articulation_set("Broken.plist", [1001, 1001]))
git("add", "Broken.plist", cwd=sets)
status, out = run("git", "commit", "-q", "-m", "a broken set", cwd=sets)
expect(status != 0, f"a broken set should stop the commit:\n{out}")
expect("Broken.plist:" in out and "[duplicate-id]" in out and "Failed" in out,
       f"the problem should be on screen:\n{out}")
expect("Broken.plist" not in git("ls-tree", "-r", "--name-only", "HEAD", cwd=sets), "the broken set was committed")
git("rm", "-q", "--cached", "Broken.plist", cwd=sets)

# a warning passes the plain hook and stops the strict one
(sets / "Unnamed.plist").write_bytes(articulation_set("Unnamed.plist", [1001]).replace(b"Art 1", b""))
git("add", "Unnamed.plist", cwd=sets)
status, out = run("pre-commit", "run", "--files", "Unnamed.plist", cwd=sets)
expect(status == 0 and "[empty-name]" not in out, f"the plain hook should pass a warning quietly:\n{out}")
configure("velmora-check-strict")
git("add", ".pre-commit-config.yaml", cwd=sets)
status, out = run("git", "commit", "-q", "-m", "an unnamed articulation", cwd=sets)
expect(status != 0 and "[empty-name]" in out, f"the strict hook should stop a warning:\n{out}")

if failures:
    print("\n\n".join(failures))
    sys.exit(1)
print("the hooks stop a broken set and pass a clean one")
