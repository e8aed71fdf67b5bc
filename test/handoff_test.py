#!/usr/bin/env python3
"""passgen's --qr, --wifi and --clip, end to end, against the real tools.

    handoff_test.py qr|x11|wayland PASSGEN

qr:      the printed code, turned into an image, decodes with zbarimg to
         the password, or to the escaped Wi-Fi text.
x11:     under Xvfb, xclip reads back the password and the secret mark;
         the clipboard is emptied after the time given, unless something
         else was copied meanwhile; the password shows in no process's
         arguments.
wayland: a fake wl-copy and wl-paste on PATH record what passgen hands
         them, and see a /tmp of their own.
sway:    under a headless sway, run as a user (nobody, when the test runs
         as root), wl-paste reads the password and the secret mark that
         passgen's data-control holder offers; the holder starts in /,
         holds no file, keeps its pages locked, empties the clipboard at
         the deadline (unless another program copied since), on TERM, and
         when passgen's output fails; no file holds the password.
Exits 77 (skipped) when a tool the part needs is missing.
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

SKIP = 77


def run(args, env=None, check=True):
    result = subprocess.run(args, capture_output=True, text=True, env=env, timeout=60)
    if check and result.returncode != 0:
        sys.exit(f"{args}: status {result.returncode}: {result.stderr}")
    return result


def expect(condition, message):
    if not condition:
        sys.exit("FAILED: " + message)


# --- qr ---------------------------------------------------------------------

def decode(drawing, folder):
    """The text zbarimg reads off a code drawn in plain half blocks."""
    top = {" ": 0, "\u2580": 1, "\u2584": 0, "\u2588": 1}
    bottom = {" ": 0, "\u2580": 0, "\u2584": 1, "\u2588": 1}
    rows = []
    for line in drawing:
        rows.append([top[c] for c in line])
        rows.append([bottom[c] for c in line])
    scale = 8  # a camera's view, not one pixel a module
    width = len(rows[0]) * scale
    image = os.path.join(folder, "code.pbm")
    with open(image, "w") as out:
        out.write(f"P1\n{width} {len(rows) * scale}\n")
        for row in rows:
            line = " ".join(str(bit) for bit in row for _ in range(scale))
            out.write((line + "\n") * scale)
    result = run(["zbarimg", "--raw", "-q", image], check=False)
    expect(result.returncode == 0, f"zbarimg read nothing: {result.stderr}")
    return result.stdout.removesuffix("\n")


def wifi_text(network, password, hidden=False):
    def escape(field):
        return "".join("\\" + c if c in '\\;,:"' else c for c in field)
    name = escape(network)
    if all(c in "0123456789abcdefABCDEF" for c in network):
        name = f'"{name}"'
    return f"WIFI:T:WPA;S:{name};P:{escape(password)};" + ("H:true;" if hidden else "") + ";"


def test_qr(passgen):
    if not shutil.which("zbarimg"):
        return SKIP
    escaped = 'required: [\\]; required: [;]; required: [,]; required: [:]; required: ["];'
    cases = [
        # (options, network)
        (["16"], None),
        (["-y", "40"], None),
        (["-w", "5"], None),
        (["--wifi=Home"], "Home"),
        (["--wifi=" + 'a\\b;c,d:e"f', "--rules", escaped, "20"], 'a\\b;c,d:e"f'),
        # A name that reads as hex is quoted; a hidden network is marked.
        (["--wifi=CAFE", "--wifi-hidden"], "CAFE"),
    ]
    with tempfile.TemporaryDirectory() as folder:
        for options, network in cases:
            lines = run([passgen, "--qr", "--show"] + options).stdout.split("\n")[:-1]
            password = lines[-1]
            drawing = lines[:-1]
            expect(all(len(line) == len(drawing[0]) for line in drawing),
                   f"{options}: lines of unequal width")
            expected = (password if network is None
                        else wifi_text(network, password, "--wifi-hidden" in options))
            got = decode(drawing, folder)
            expect(got == expected, f"{options}: decoded {got!r}, expected {expected!r}")
            # Without --show, the code alone.
            plain = run([passgen, "--qr"] + options).stdout.split("\n")[:-1]
            expect(all(set(line) <= set(" \u2580\u2584\u2588") for line in plain),
                   f"{options}: --qr wrote more than its code")
    return 0


# --- x11 --------------------------------------------------------------------

def clipboard(env, target=None):
    args = ["xclip", "-o", "-selection", "clipboard"] + (["-t", target] if target else [])
    result = run(args, env=env, check=False)
    return result.stdout if result.returncode == 0 else None


def shown_in_processes(text):
    """Whether any process's arguments or environment hold `text`: what ps
    shows, read where ps reads it (a minimal root may have no ps)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        for name in ("cmdline", "environ"):
            try:
                with open(f"/proc/{entry}/{name}", "rb") as f:
                    if text.encode() in f.read():
                        return True
            except OSError:
                pass  # gone, or not ours to read
    return False


def test_x11(passgen):
    if not shutil.which("Xvfb") or not shutil.which("xclip"):
        return SKIP
    display = f":{(os.getpid() % 3000) + 3000}"
    server = subprocess.Popen(["Xvfb", display, "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        env = dict(os.environ, DISPLAY=display)
        env.pop("WAYLAND_DISPLAY", None)
        for _ in range(100):
            if run(["xclip", "-o", "-selection", "clipboard"], env=env, check=False).stderr \
                    .find("Can't open display") < 0:
                break
            time.sleep(0.05)
        # --show with --qr is the one way the password shows too: the
        # clipboard must hold that one.
        started = time.monotonic()
        result = run([passgen, "--clip=2", "16"], env=env)
        expect(result.stdout == "", "--clip wrote to standard output")
        expect(result.stderr == "passgen: copied to the clipboard; cleared in 2 s\n",
               f"unexpected message {result.stderr!r}")
        password = clipboard(env)
        expect(password is not None and len(password) == 16, f"clipboard holds {password!r}")
        targets = clipboard(env, "TARGETS").split()
        for target in ["UTF8_STRING", "STRING", "text/plain", "x-kde-passwordManagerHint"]:
            expect(target in targets, f"TARGETS lacks {target}: {targets}")
        expect(clipboard(env, "x-kde-passwordManagerHint") == "secret", "no secret mark")
        expect(clipboard(env, "text/plain;charset=utf-8") == password, "text types differ")
        expect(not shown_in_processes(password), "the password shows in a process's "
               "arguments or environment")
        # MULTIPLE: each pair answered on its own property, an unknown
        # target refused with None, as the ICCCM asks.
        probe = os.environ.get("PASSGEN_MULTIPLE_PROBE")
        if probe:
            answers = run([probe], env=env).stdout
            expect(answers == f"UTF8_STRING {password}\nx-kde-passwordManagerHint secret\n"
                   "other refused\n", f"MULTIPLE answered {answers!r}")
        time.sleep(max(0.0, started + 3 - time.monotonic()))
        expect(clipboard(env) is None, "the clipboard was not emptied")

        # Something copied meanwhile is kept.
        run([passgen, "--clip=1", "12"], env=env)
        subprocess.run(["xclip", "-selection", "clipboard"], input="kept", text=True, env=env,
                       check=True, timeout=10)
        time.sleep(2)
        expect(clipboard(env) == "kept", "another program's copy was emptied")

        # --clip=0 keeps it for ever; --clip with --qr --show puts the
        # password, not the code's text, on the clipboard.
        if shutil.which("zbarimg"):
            shown = run([passgen, "--clip=0", "--qr", "--show", "--wifi=Net"], env=env)
            expect(clipboard(env) == shown.stdout.split("\n")[-2], "--qr --clip copied other text")
            time.sleep(1.5)
            expect(clipboard(env) is not None, "--clip=0 was emptied")

        # The holder starts in / and keeps no file of passgen's; TERM, and a
        # failure of passgen's output after the copy, empty the clipboard.
        reader, writer = os.pipe()
        subprocess.run([passgen, "--clip=0", "17"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, pass_fds=(writer,), check=True, timeout=10,
                       cwd="/var/tmp")
        os.close(writer)
        expect(os.read(reader, 1) == b"", "the holder kept passgen's descriptor 3")
        os.close(reader)
        holder = holder_of(os.geteuid(), ["--clip=0", "17"])
        expect(os.readlink(f"/proc/{holder}/cwd") == "/", "the holder is not in /")
        os.kill(holder, 15)
        time.sleep(0.3)
        expect(clipboard(env) is None, "TERM left the password on the clipboard")
        with open("/dev/full", "w") as full:
            failed = subprocess.run([passgen, "--show", "--qr", "--clip=0", "16"], env=env,
                                    stdout=full, stderr=subprocess.PIPE, timeout=30)
        time.sleep(0.3)
        expect(failed.returncode == 1 and clipboard(env) is None,
               f"output lost: status {failed.returncode}, clipboard {clipboard(env)!r}")

        # A display that takes the connection and never answers.
        number = (os.getpid() % 3000) + 6000
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        hang = hanging_server(f"/tmp/.X11-unix/X{number}")
        try:
            stuck = run([passgen, "--clip", "16"], env=dict(env, DISPLAY=f":{number}"),
                        check=False)
        finally:
            hang.close()
            os.unlink(f"/tmp/.X11-unix/X{number}")
        expect(stuck.returncode == 1 and stuck.stderr ==
               "passgen: no clipboard: the display did not answer within 5 s\n",
               f"a display that never answers: {stuck.returncode} {stuck.stderr!r}")

        # A display that is not there: status 1, nothing shown.
        bad = run([passgen, "--clip", "16"], env=dict(env, DISPLAY=":2999"), check=False)
        expect(bad.returncode == 1 and bad.stdout == "" and
               bad.stderr.startswith("passgen: no clipboard: cannot open the X display"),
               f"no display: {bad.returncode} {bad.stderr!r}")
        # Its name is quoted as outside text: no escape reaches the terminal.
        odd = run([passgen, "--clip", "16"], env=dict(env, DISPLAY="\x1b]2;x\a:7"), check=False)
        expect(odd.returncode == 1 and "\x1b" not in odd.stderr and
               "cannot open the X display \\x1b]2;x\\a:7" in odd.stderr,
               f"a display's name with escapes: {odd.stderr!r}")
    finally:
        server.terminate()
        server.wait()
    return 0


# --- wayland ----------------------------------------------------------------

FAKE_COPY = """#!/bin/sh
# Records each run: its arguments, then what it read.
if [ "$1" = --help ]; then
  echo "Usage: wl-copy [options] text..."
  [ -n "$FAKE_SENSITIVE" ] && echo "  --sensitive   ..."
  exit 0
fi
if [ "$1" = --clear ]; then : > "$FAKE_DIR/held"; echo cleared >> "$FAKE_DIR/log"; exit 0; fi
echo "args: $*" >> "$FAKE_DIR/log"
# Where the real one keeps its file: it must be a /tmp nobody else sees.
mkdir -p /tmp/fake-wl-copy-buffer && cat > /tmp/fake-wl-copy-buffer/stdin
cp /tmp/fake-wl-copy-buffer/stdin "$FAKE_DIR/held"
"""
FAKE_PASTE = """#!/bin/sh
cat "$FAKE_DIR/held"
"""


def private_tmp_possible():
    """Whether passgen can give wl-copy a /tmp of its own: whether a mount
    namespace whose / is private can be made, as util-linux's unshare makes
    one. Not in a chroot, say, whose / is no mount point (and where the
    kernel refuses a user namespace)."""
    if not shutil.which("unshare"):
        return True
    user = [] if os.geteuid() == 0 else ["--user"]
    return subprocess.run(["unshare", *user, "--mount", "--propagation", "private", "true"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def test_wayland(passgen):
    # Not under /tmp, which wl-copy does not share with the rest.
    place = "/dev/shm" if os.access("/dev/shm", os.W_OK) else os.getcwd()
    with tempfile.TemporaryDirectory(dir=place) as folder:
        for name, text in [("wl-copy", FAKE_COPY), ("wl-paste", FAKE_PASTE)]:
            path = os.path.join(folder, name)
            with open(path, "w") as out:
                out.write(text)
            os.chmod(path, 0o755)
        env = dict(os.environ, WAYLAND_DISPLAY="wayland-0", FAKE_DIR=folder,
                   PATH=folder + os.pathsep + os.environ["PATH"])
        env.pop("DISPLAY", None)
        log = os.path.join(folder, "log")
        held = os.path.join(folder, "held")

        def read(path):
            with open(path) as f:
                return f.read()

        for sensitive, expected_args in [("", "args: "), ("1", "args: --sensitive")]:
            env["FAKE_SENSITIVE"] = sensitive
            open(log, "w").close()
            result = run([passgen, "-v", "--clip=1", "20"], env=env)
            expect(result.stdout == "", "--clip wrote to standard output")
            way = "through wl-copy" + (", marked secret" if sensitive else "")
            if private_tmp_possible():
                expect(not os.path.exists("/tmp/fake-wl-copy-buffer"),
                       "wl-copy's file went to the system's /tmp")
                expect(result.stderr.endswith(
                    f"cleared in 1 s\npassgen: {way}, its file in a /tmp of its own in memory\n"),
                    f"-v says {result.stderr!r}")
            else:
                # Where none can be made, the user is told where the file is.
                shutil.rmtree("/tmp/fake-wl-copy-buffer", ignore_errors=True)
                expect(result.stderr.endswith(
                    "passgen: wl-copy keeps the password in a file under /tmp for as long as it "
                    "holds the clipboard\npassgen: copied to the clipboard; cleared in 1 s\n"
                    f"passgen: {way}\n"),
                       f"no private /tmp, and -v says {result.stderr!r}")
            password = read(held)
            expect(len(password) == 20 and "\n" not in password, f"wl-copy read {password!r}")
            expect(read(log).splitlines() == [expected_args], f"wl-copy ran as {read(log)!r}")
            time.sleep(2)
            expect(read(log).splitlines()[-1] == "cleared", "not cleared after 1 s")

        # Changed meanwhile: left alone.
        open(log, "w").close()
        run([passgen, "--clip=1", "20"], env=env)
        with open(held, "w") as out:
            out.write("something else")
        time.sleep(2)
        expect(read(held) == "something else" and "cleared" not in read(log),
               "another program's copy was emptied")

        # No wl-copy at all.
        env["PATH"] = "/nonexistent"
        missing = run([os.path.abspath(passgen), "-c", "16"], env=env, check=False)
        expect(missing.returncode == 1 and "install the package wl-clipboard" in missing.stderr,
               f"without wl-copy: {missing.returncode} {missing.stderr!r}")
    return 0


# --- sway -------------------------------------------------------------------

def holder_of(user_id, arguments):
    """The pid of the user's passgen still running with `arguments`: the
    holder (other tests may run passgen meanwhile)."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    command = f.read().split(b"\0")[:-1]
                if command and command[0].endswith(b"/passgen") and \
                        command[1:] == [a.encode() for a in arguments] and \
                        os.stat(f"/proc/{entry}").st_uid == user_id:
                    return int(entry)
            except OSError:
                pass
    return None


def files_holding(text, folders, since):
    """The files under `folders`, written since `since`, that hold `text`."""
    found = []
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(root, name)
                try:
                    status = os.stat(path, follow_symlinks=False)
                    if stat.S_ISREG(status.st_mode) and status.st_mtime >= since and \
                            status.st_size < 1 << 24:
                        with open(path, "rb") as f:
                            if text.encode() in f.read():
                                found.append(path)
                except OSError:
                    pass
    return found


def hanging_server(path):
    """A socket at `path` that takes connections and never answers."""
    import socket
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(4)
    return server


def test_sway(passgen):
    if not shutil.which("sway") or not shutil.which("wl-paste"):
        return SKIP
    root = os.geteuid() == 0
    # Kept outside /tmp, which is searched for the password.
    with tempfile.TemporaryDirectory(dir="/var/tmp") as folder:
        runtime = os.path.join(folder, "run")
        os.mkdir(runtime, 0o700)
        for name in ("passgen", "passgen-wayland.so"):
            shutil.copy2(os.path.join(os.path.dirname(passgen), name), folder)
        user = 65534 if root else os.geteuid()
        if root:
            for path in (folder, runtime):
                os.chown(path, user, user)
        program = os.path.join(folder, "passgen")
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "XDG_RUNTIME_DIR": runtime,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
               "WAYLAND_DISPLAY": "wayland-passgen"}
        prefix = (["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"]
                  if root else [])

        def as_user(args, check=True, **options):
            return run(prefix + args, env=options.get("env", env), check=check)

        def paste(kind=None):
            result = as_user(["wl-paste", "-n"] + (["-t", kind] if kind else []), check=False)
            return result.stdout if result.returncode == 0 else None

        # sway names its socket wayland-N; a link gives it a name of ours.
        compositor = subprocess.Popen(prefix + ["sway", "-c", "/dev/null"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(100):
                sockets = [n for n in os.listdir(runtime)
                           if n.startswith("wayland-") and not n.endswith(".lock")]
                if sockets:
                    break
                time.sleep(0.05)
            expect(sockets, "sway did not start")
            os.symlink(os.path.join(runtime, sockets[0]),
                       os.path.join(runtime, "wayland-passgen"))

            written_since = time.time() - 1
            result = as_user([program, "-v", "--clip=3", "16"])
            started = time.monotonic()
            expect(result.stderr.endswith(
                "cleared in 3 s\npassgen: through Wayland's data-control, marked secret\n"),
                f"-v says {result.stderr!r}")
            password = paste()
            expect(password is not None and len(password) == 16, f"wl-paste read {password!r}")
            types = as_user(["wl-paste", "-l"]).stdout.split()
            for kind in ["text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT",
                         "STRING", "x-kde-passwordManagerHint"]:
                expect(kind in types, f"the selection lacks {kind}: {types}")
            expect(paste("x-kde-passwordManagerHint") == "secret", "no secret mark")
            holder = holder_of(user, ["-v", "--clip=3", "16"])
            expect(holder is not None, "no holder")
            expect(os.readlink(f"/proc/{holder}/cwd") == "/", "the holder is not in /")
            files = sorted(os.readlink(f"/proc/{holder}/fd/{d}")
                           for d in os.listdir(f"/proc/{holder}/fd"))
            expect(files[:3] == ["/dev/null"] * 3 and len(files) == 4 and
                   files[3].startswith("socket:"), f"the holder holds {files}")
            # AddressSanitizer turns mlock into nothing.
            if not os.environ.get("PASSGEN_SANITIZED"):
                with open(f"/proc/{holder}/status") as f:
                    locked = [line for line in f if line.startswith("VmLck:")]
                expect(locked and int(locked[0].split()[1]) > 0, f"nothing locked: {locked}")
            holding = files_holding(password, ["/tmp", "/var/tmp", runtime], written_since)
            expect(not holding, f"files hold the password: {holding}")
            time.sleep(max(0.0, started + 3.5 - time.monotonic()))
            expect(paste() is None, "the clipboard was not emptied at the deadline")

            # Something copied meanwhile is kept.
            as_user([program, "--clip=1", "12"])
            # wl-copy leaves a process serving: no pipe of ours may be left with it.
            subprocess.run(prefix + ["wl-copy", "kept"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True, timeout=10)
            time.sleep(1.5)
            expect(paste() == "kept", "another program's copy was emptied")

            # TERM to the holder empties it; so does a failure of passgen's
            # own output after the copy.
            as_user([program, "--clip=0", "17"])
            expect(paste() is not None, "--clip=0 holds nothing")
            os.kill(holder_of(user, ["--clip=0", "17"]), 15)
            time.sleep(0.5)
            expect(paste() is None, "TERM left the password on the clipboard")
            with open("/dev/full", "w") as full:
                failed = subprocess.run(prefix + [program, "--qr", "--clip=0", "16"], env=env,
                                        stdout=full, stderr=subprocess.PIPE, timeout=30)
            time.sleep(0.3)
            expect(failed.returncode == 1 and paste() is None,
                   f"output lost: status {failed.returncode}, clipboard {paste()!r}")

            # A compositor that takes the connection and never answers.
            hang = hanging_server(os.path.join(runtime, "wayland-hang"))
            os.chown(os.path.join(runtime, "wayland-hang"), user, user)
            try:
                stuck = as_user([program, "--clip", "16"], check=False,
                                env=dict(env, WAYLAND_DISPLAY="wayland-hang"))
            finally:
                hang.close()
            expect(stuck.returncode == 1 and stuck.stderr ==
                   "passgen: no clipboard: the Wayland compositor did not answer within 5 s\n",
                   f"a compositor that never answers: {stuck.returncode} {stuck.stderr!r}")

            # A holder ends when its compositor does, even one told to hold
            # for ever.
            as_user([program, "--clip=0", "18"])
            expect(holder_of(user, ["--clip=0", "18"]) is not None, "no holder for ever")
            compositor.terminate()
            compositor.wait()
            for _ in range(50):
                if holder_of(user, ["--clip=0", "18"]) is None:
                    break
                time.sleep(0.1)
            expect(holder_of(user, ["--clip=0", "18"]) is None,
                   "the holder outlived its compositor")
        finally:
            compositor.terminate()
            compositor.wait()
    return 0


if __name__ == "__main__":
    part, passgen = sys.argv[1], os.path.abspath(sys.argv[2])
    sys.exit({"qr": test_qr, "x11": test_x11, "wayland": test_wayland,
              "sway": test_sway}[part](passgen))
