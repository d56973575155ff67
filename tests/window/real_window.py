#!/usr/bin/env python3
"""Real-window test: runs the built editor on an X server (Xvfb, Qt's xcb platform, a small window manager) and
drives it only through that server: keys, mouse clicks, screenshots and the window manager's close request.

Usage: real_window.py <velmora executable> <artefact folder>; exits 77 (skipped) when an X tool is missing.
When VELMORA_SHOWN_WHOLE_SUITE names the widget suite of what the user sees (success dialog, drop-down lists),
that suite also runs on this X server, at 96 and at 192 dpi, and leaves its screenshots in the artefact folder.
"""
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

TOOLS = {"Xvfb": "xvfb", "jwm": "jwm", "xdotool": "xdotool", "wmctrl": "wmctrl", "xwd": "x11-apps",
         "xprop": "x11-utils"}
TITLE = "Velmora - Untitled"
SCREEN = "2560x1440x24"
DEADLINE = 30.0  # seconds to wait for any one thing to happen; generous for a loaded machine
BUTTON_COUNT = 8
ADD_ROW_BUTTON = 3  # "+" is the fourth button of the row
WINDOW_WIDTH, WINDOW_HEIGHT = 1200, 600

JWM_CONFIG = """<?xml version="1.0"?>
<JWM>
    <Desktops width="1" height="1"/>
    <FocusModel>click</FocusModel>
</JWM>
"""


class Failure(Exception):
    pass


def wait_for(what, check, deadline=DEADLINE):
    """Polls check() until it returns a true value, which is returned; fails with `what` after the deadline."""
    end = time.monotonic() + deadline
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.1)


def run(env, *args):
    """Runs an X client and returns its standard output; a failing client fails the test."""
    try:
        done = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        raise Failure("%s did not finish" % " ".join(args))
    if done.returncode != 0:
        raise Failure("%s failed (%d): %s" % (" ".join(args), done.returncode, done.stderr.strip()))
    return done.stdout


def start_xvfb(log):
    """Starts Xvfb on a display it picks itself (-displayfd), so parallel runs never collide."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=log, stderr=log)
    os.close(write_end)
    # Xvfb writes the number and then a newline; closing the pipe before the newline would kill it
    text = b""
    while not text.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], DEADLINE)
        chunk = os.read(read_end, 32) if ready else b""
        if not chunk:
            break
        text += chunk
    os.close(read_end)
    number = text.decode().strip()
    if not number:
        server.kill()
        raise Failure("Xvfb did not report a display")
    return server, ":" + number


def find_window(env, title):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
    return out[0] if out else None


def read_xwd(path):
    """Reads an X window dump of 32-bit true-colour pixels; returns one bytes object of RGB triples per row."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, colour_count = fields[14:17], fields[19]
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    if bits_per_pixel != 32 or any(m != 0xFF << s or s % 8 for m, s in zip(masks, shifts)):
        raise Failure("screenshot is not 32-bit true colour (%d bits, masks %r)" % (bits_per_pixel, masks))
    # each channel is one whole byte of the pixel; which one depends on the dump's byte order
    offsets = [s // 8 if byte_order == 0 else 3 - s // 8 for s in shifts]
    start = header_size + colour_count * 12
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        rgb = bytearray(width * 3)
        for channel, offset in enumerate(offsets):
            rgb[channel::3] = line[offset::4]
        rows.append(bytes(rgb))
    return rows


def write_png(rows, path):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]) // 3, len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) +
                chunk(b"IEND", b""))


def screenshot(env, window, work, png_path=None):
    dump = os.path.join(work, "window.xwd")
    run(env, "xwd", "-silent", "-id", window, "-out", dump)
    rows = read_xwd(dump)
    if png_path:
        write_png(rows, png_path)
    return rows


def button_row(rows):
    """Finds the buttons along the top of the window: the first band of rows that differ from the background,
    split into runs of columns that hold a non-background pixel. Returns ((x0, x1) per button, band centre y)."""
    width = len(rows[0]) // 3
    background = rows[0][:3]
    busy = [row != background * width for row in rows]
    if True not in busy:
        return [], 0
    top = busy.index(True)
    bottom = busy.index(False, top) if False in busy[top:] else len(rows)
    band = rows[top:bottom]
    columns = [any(row[3 * x:3 * x + 3] != background for row in band) for x in range(width)]
    runs, x = [], 0
    while x < width:
        if columns[x]:
            start = x
            while x < width and columns[x]:
                x += 1
            runs.append((start, x - 1))
        x += 1
    return runs, (top + bottom) // 2


def painted_buttons(env, window, work):
    """Takes a screenshot; returns it with the buttons and their centre line once all of them are painted."""
    rows = screenshot(env, window, work)
    buttons, y = button_row(rows)
    return (rows, buttons, y) if len(buttons) == BUTTON_COUNT else None


def read_lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


def expect_lines(path, expected, what):
    wait_for(what, lambda: len(read_lines(path)) >= len(expected))
    lines = read_lines(path)
    if lines != expected:
        raise Failure("%s: standard output was %r, expected %r" % (what, lines, expected))


def start_editor(env, app, out_path, err_path):
    with open(out_path, "w") as out, open(err_path, "w") as err:
        return subprocess.Popen([app], env=env, stdout=out, stderr=err, stdin=subprocess.DEVNULL)


def close_and_wait(env, editor, window):
    """Asks the window manager to close the window (it sends WM_DELETE_WINDOW); the editor must then end with 0."""
    run(env, "wmctrl", "-i", "-c", window)
    try:
        status = editor.wait(timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        raise Failure("the editor did not end after the close request")
    if status != 0:
        raise Failure("the editor ended with status %d" % status)


def check_window_icon(env, window):
    # Qt hands the window manager the shipped sizes up to 128 x 128
    icon = run(env, "xprop", "-id", window, "-notype", "_NET_WM_ICON")
    for size in ("16 x 16", "128 x 128"):
        if "Icon (%s)" % size not in icon:
            raise Failure("the window icon lacks the %s picture: %s" % (size, icon[:200]))


def drive_main_window(env, app, artefacts, work):
    out_path = os.path.join(artefacts, "real_window_stdout.txt")
    editor = start_editor(env, app, out_path, os.path.join(artefacts, "real_window_stderr.txt"))
    try:
        window = wait_for('a window titled "%s"' % TITLE, lambda: find_window(env, TITLE))
        check_window_icon(env, window)

        run(env, "xdotool", "key", "--window", window, "ctrl+d")
        expect_lines(out_path, ["Debug mode enabled"], "Ctrl+D")

        _, buttons, y = wait_for("the button row to be painted", lambda: painted_buttons(env, window, work))
        x0, x1 = buttons[ADD_ROW_BUTTON]
        run(env, "xdotool", "mousemove", "--window", window, str((x0 + x1) // 2), str(y), "click", "1")
        expect_lines(out_path, ["Debug mode enabled",
                                "Display value unchanged for row 0, column 4: C-2",
                                "Display value unchanged for row 0, column 8: C-2"], 'the "+" click')

        shot = os.path.join(artefacts, "real_window.png")
        screenshot(env, window, work, shot)
        print("screenshot: " + shot)
        close_and_wait(env, editor, window)
    finally:
        if editor.poll() is None:
            editor.kill()
            editor.wait()


def check_high_dpi(env, app, artefacts, work):
    """At 192 dpi (a device pixel ratio of 2) the 1200 x 600 window must take twice as many screen pixels."""
    run(env, "xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", "Xft.dpi:\t192\n")
    editor = start_editor(env, app, os.path.join(artefacts, "real_window_2x_stdout.txt"),
                          os.path.join(artefacts, "real_window_2x_stderr.txt"))
    try:
        window = wait_for('a window titled "%s" at 192 dpi' % TITLE, lambda: find_window(env, TITLE))
        rows, _, _ = wait_for("the 2x window to be painted", lambda: painted_buttons(env, window, work))
        write_png(rows, os.path.join(artefacts, "real_window_2x.png"))
        size = (len(rows[0]) // 3, len(rows))
        if size != (2 * WINDOW_WIDTH, 2 * WINDOW_HEIGHT):
            raise Failure("at 192 dpi the window is %dx%d pixels, expected %dx%d" %
                          (size + (2 * WINDOW_WIDTH, 2 * WINDOW_HEIGHT)))
        close_and_wait(env, editor, window)
    finally:
        if editor.poll() is None:
            editor.kill()
            editor.wait()


SUITE_DEADLINE = 240.0  # the whole suite, on a loaded machine


def run_shown_whole(env, artefacts, dpi):
    """Runs the shown-whole suite as an xcb client of this server; its checks measure the real fonts and screen."""
    suite = os.environ.get("VELMORA_SHOWN_WHOLE_SUITE")
    if not suite:
        return
    if not os.access(suite, os.X_OK):
        raise Failure("the shown-whole suite is not built: " + suite)
    log = os.path.join(artefacts, "real_window_shown_whole_%ddpi.txt" % dpi)
    suite_env = dict(env, VELMORA_ARTEFACT_DIR=artefacts)
    with open(log, "w") as out:
        try:
            status = subprocess.run([suite], env=suite_env, stdout=out, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, timeout=SUITE_DEADLINE).returncode
        except subprocess.TimeoutExpired:
            raise Failure("the shown-whole suite did not finish at %d dpi" % dpi)
    if status != 0:
        failures = [line for line in read_lines(log) if line.startswith(("FAIL", "   Loc"))]
        raise Failure("the shown-whole suite failed at %d dpi (%s): %s" % (dpi, log, " | ".join(failures[:6])))
    print("shown-whole suite passed at %d dpi" % dpi)


def start_session(work, artefacts, processes):
    """Starts the X server and the window manager, adding both to processes; returns the clients' environment."""
    config = os.path.join(work, "jwmrc")
    with open(config, "w") as f:
        f.write(JWM_CONFIG)
    with open(os.path.join(artefacts, "real_window_xvfb.txt"), "w") as server_log:
        server, display = start_xvfb(server_log)
    processes.append(server)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=work)
    # the scaling check needs Qt to take the factor from the screen alone
    for name in ("QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                 "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    with open(os.path.join(artefacts, "real_window_wm.txt"), "w") as wm_log:
        processes.append(subprocess.Popen(["jwm", "-f", config], env=env, stdout=wm_log, stderr=wm_log))
    wait_for("the window manager", lambda: "window id" in run(env, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
    return env


def stop(processes):
    for process in reversed(processes):
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    app, artefacts = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None})
    if missing:
        # on CI a missing tool is a broken install step, never a skip
        verdict = "FAIL" if os.environ.get("CI") else "SKIP"
        print(verdict + ": the real-window test needs the Debian packages: " + " ".join(missing))
        return 1 if verdict == "FAIL" else 77
    os.makedirs(artefacts, exist_ok=True)
    processes = []
    with tempfile.TemporaryDirectory(prefix="velmora-window-") as work:
        os.chmod(work, 0o700)
        try:
            env = start_session(work, artefacts, processes)
            drive_main_window(env, app, artefacts, work)
            run_shown_whole(env, artefacts, 96)
            check_high_dpi(env, app, artefacts, work)
            # the screen's resources now say 192 dpi
            run_shown_whole(env, artefacts, 192)
        except Failure as failure:
            print("FAIL: %s" % failure)
            return 1
        finally:
            stop(processes)
    print("real window: Ctrl+D, the \"+\" click, the window icon, 2x scaling and the close request all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
