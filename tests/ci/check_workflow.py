#!/usr/bin/env python3
"""Reads .github/workflows/build.yml as YAML and checks that it holds only the described jobs and steps: Linux with
Qt 5 and Qt 6, macOS with Qt 6, Windows with Qt 6 and MSVC; each checks out, installs, configures, builds, tests,
packages and keeps the package, using no action but the code host's own checkout and upload.
Usage: check_workflow.py <project root>; says SKIPPED and exits 77 without PyYAML.
"""
import pathlib
import sys

try:
    import yaml
except ImportError:
    print("SKIPPED: PyYAML is not installed (Debian: python3-yaml)")
    sys.exit(77)

root = pathlib.Path(sys.argv[1])
workflow = yaml.safe_load((root / ".github" / "workflows" / "build.yml").read_text(encoding="utf-8"))
problems = []


def expect(condition, text):
    if not condition:
        problems.append(text)


STEPS = ["Check out", "Install packages", "Configure", "Build", "Test", "Package", "Keep the package"]
ACTIONS = {"Check out": "actions/checkout@", "Keep the package": "actions/upload-artifact@"}

expect(isinstance(workflow, dict), "the workflow is not a mapping")
# YAML 1.1 reads the key `on` as true
triggers = workflow.get("on", workflow.get(True))
expect(isinstance(triggers, dict) and set(triggers) == {"push", "pull_request"}, f"triggers: {triggers!r}")
jobs = workflow.get("jobs", {})
expect(set(jobs) == {"linux", "macos", "windows"}, f"jobs: {sorted(jobs)}")

runners = {"linux": "ubuntu-", "macos": "macos-", "windows": "windows-"}
for name, job in jobs.items():
    if name not in runners:
        continue
    expect(str(job.get("runs-on", "")).startswith(runners[name]), f"{name}: runs on {job.get('runs-on')!r}")
    expect(job.get("env", {}).get("QT_QPA_PLATFORM") == "offscreen", f"{name}: widgets must draw offscreen")
    steps = job.get("steps", [])
    expect([s.get("name") for s in steps] == STEPS, f"{name}: steps {[s.get('name') for s in steps]}")
    for step in steps:
        step_name = step.get("name")
        if step_name in ACTIONS:
            expect(str(step.get("uses", "")).startswith(ACTIONS[step_name]) and "run" not in step,
                   f"{name}: '{step_name}' uses {step.get('uses')!r}")
        else:
            expect("uses" not in step and isinstance(step.get("run"), str), f"{name}: '{step_name}' must be a plain run")
    runs = {s.get("name"): s.get("run", "") for s in steps}
    configure = runs.get("Configure", "")
    expect("-DVELMORA_BUILD_TESTS=ON" in configure, f"{name}: the tests are not configured")
    expect("ctest" in runs.get("Test", ""), f"{name}: the Test step runs no ctest")
    expect("cpack" in runs.get("Package", ""), f"{name}: the Package step runs no cpack")
    if name != "linux":
        expect("-DVELMORA_QT=6" in configure, f"{name}: not configured for Qt 6")
        expect('-LE slow' in runs.get("Test", ""), f"{name}: runs suites that need Linux tools")

linux = jobs.get("linux", {})
expect(linux.get("strategy", {}).get("matrix", {}).get("qt") == [5, 6], "linux: not run with Qt 5 and Qt 6")
expect("-DVELMORA_QT=${{ matrix.qt }}" in next((s.get("run", "") for s in linux.get("steps", [])
                                                 if s.get("name") == "Configure"), ""), "linux: Qt not from the matrix")
expect("real_window" in next((s.get("run", "") for s in linux.get("steps", []) if s.get("name") == "Test"), ""),
       "linux: the test that needs an X server is not left out")
windows_configure = next((s.get("run", "") for s in jobs.get("windows", {}).get("steps", [])
                          if s.get("name") == "Configure"), "")
expect("Visual Studio" in windows_configure, "windows: not built with MSVC")
expect("DragNDrop" in next((s.get("run", "") for s in jobs.get("macos", {}).get("steps", [])
                            if s.get("name") == "Package"), ""), "macos: no disk image")

for p in problems:
    print(p)
if problems:
    sys.exit(1)
print("workflow: Linux (Qt 5 and 6), macOS (Qt 6) and Windows (Qt 6, MSVC), each with the seven described steps")
