#!/usr/bin/env python3
"""Times passgen side by side with its peers and prints one table.

Each workload runs passgen and its peer alternately, so that both see the
same machine load, and compares them pair by pair: the ratio reported is the
median of the ratios of back-to-back runs. Programs are started directly
(posix_spawn, no shell) unless the workload is a pipeline. Peak memory comes
from GNU time, which starts the program from a small process of its own:
a child started from this Python process would inherit its peak.
Exits with status 1 when a target is missed.
"""

import argparse
import contextlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

BILLION = 1_000_000_000
REQUESTS = 1_000_000
# /dev/urandom read in 64 KiB blocks, enough of them for 10^9 bytes.
DD_BLOCKS = -(-BILLION // 65536)


class Command:
    """A program started directly, with standard input from a file (or
    /dev/null) and standard output to /dev/null; `quiet` sends standard
    error there too, for a line it writes on every run."""

    def __init__(self, argv, stdin="/dev/null", quiet=False, env=None):
        self.argv = [shutil.which(argv[0]) or argv[0], *argv[1:]]
        self.stdin = stdin
        self.quiet = quiet
        self.env = dict(os.environ, **(env or {}))

    def seconds(self, check=True):
        actions = [(os.POSIX_SPAWN_OPEN, 0, self.stdin, os.O_RDONLY, 0),
                   (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0)]
        if self.quiet:
            actions.append((os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0))
        start = time.perf_counter()
        pid = os.posix_spawn(self.argv[0], self.argv, self.env, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
        if check and os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{' '.join(self.argv)} failed")
        return elapsed

    def peak_kib(self):
        with open(self.stdin, "rb") as stdin:
            result = subprocess.run(["/usr/bin/time", "-f", "%M", *self.argv], stdin=stdin,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    text=True, check=not self.quiet)
        return int(result.stderr.strip().splitlines()[-1])


@contextlib.contextmanager
def headless_sway(passgen):
    """A headless sway of its own for the Wayland clipboard row, run as a
    user (nobody, when the bench runs as root: sway refuses root). Yields
    the prefix that runs a command as that user, its environment, and the
    path of a copy of passgen (with its Wayland module) that user can run."""
    root = os.geteuid() == 0
    user = 65534 if root else os.geteuid()
    prefix = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] if root else []
    with tempfile.TemporaryDirectory(dir="/var/tmp") as folder:
        runtime = Path(folder, "run")
        runtime.mkdir(mode=0o700)
        for name in ("passgen", "passgen-wayland.so"):
            shutil.copy2(Path(passgen).parent / name, folder)
        if root:
            for path in (folder, runtime):
                os.chown(path, user, user)
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "XDG_RUNTIME_DIR": str(runtime),
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_RENDERER": "pixman"}
        server = subprocess.Popen(prefix + ["sway", "-c", "/dev/null"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(200):
                sockets = [p.name for p in runtime.glob("wayland-*") if p.suffix != ".lock"]
                if sockets:
                    break
                time.sleep(0.05)
            else:
                sys.exit("sway did not start")
            yield prefix, dict(env, WAYLAND_DISPLAY=sockets[0]), str(Path(folder, "passgen"))
        finally:
            server.terminate()
            server.wait()


@contextlib.contextmanager
def virtual_display():
    """An Xvfb of its own for the clipboard rows; yields its DISPLAY."""
    number = 5000 + os.getpid() % 1000
    server = subprocess.Popen(["Xvfb", f":{number}", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        socket = Path(f"/tmp/.X11-unix/X{number}")
        for _ in range(200):
            if socket.exists():
                break
            time.sleep(0.05)
        else:
            sys.exit("Xvfb did not start")
        yield f":{number}"
    finally:
        server.terminate()
        server.wait()


def shell(command):
    """A pipeline, run by bash; only its time is used."""
    return Command(["bash", "-c", command])


def race(ours, peer, runs):
    """Runs the two commands alternately; returns the median seconds of each
    and the median of the ratios ours/peer, pair by pair."""
    pairs = [(ours.seconds(), peer.seconds()) for _ in range(runs)]
    return (statistics.median(o for o, _ in pairs), statistics.median(p for _, p in pairs),
            statistics.median(o / p for o, p in pairs))


def median_peak(command, runs=5):
    return statistics.median(command.peak_kib() for _ in range(runs))


def sites_json(size):
    """A sites file in the collection's format of about `size` bytes: rules of
    three kinds for made-up domains."""
    rules = ["minlength: 8; maxlength: 20; required: lower; required: upper; required: digit; "
             "allowed: [-!#$%&*@^];",
             "minlength: 12; required: digit; allowed: lower, upper;",
             "minlength: 6; maxlength: 16;"]
    entries = []
    total = 2
    while total < size:
        entry = (f'    "site{len(entries):07d}.example.net": {{\n'
                 f'        "password-rules": "{rules[len(entries) % 3]}"\n    }}')
        entries.append(entry)
        total += len(entry) + 2
    return "{\n" + ",\n".join(entries) + "\n}\n"


def strength_bits(passgen, arguments):
    """log2 of the number of passwords `arguments` allow, from -v's line."""
    result = subprocess.run([passgen, "-v", *arguments], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    return float(re.findall(r"([0-9.]+) bits", result.stderr)[-1])


def getrandom_bytes(command):
    """The bytes the kernel's generator handed `command`, by strace."""
    with tempfile.NamedTemporaryFile() as trace:
        subprocess.run(["strace", "-f", "-e", "trace=getrandom", "-o", trace.name, *command],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return sum(int(m) for m in re.findall(r"getrandom\(.*\)\s*=\s*(\d+)",
                                             Path(trace.name).read_text()))


def drawn_for_one(command, runs):
    """The bytes the kernel's generator handed one run of `command` (a
    password, or an answer typed in), on average over `runs`, by strace;
    the C library's own probe at start-up (GRND_NONBLOCK) left out."""
    total = 0
    with tempfile.NamedTemporaryFile() as trace:
        for _ in range(runs):
            with open(command.stdin, "rb") as stdin:
                subprocess.run(["strace", "-e", "trace=getrandom", "-o", trace.name,
                                *command.argv], stdin=stdin, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=True)
            total += sum(int(m) for m in re.findall(
                r"getrandom\([^\n]*, (?:0|GRND_RANDOM)\)\s*=\s*(\d+)",
                Path(trace.name).read_text()))
    return total / runs


def ms(seconds):
    return f"{seconds * 1000:.2f} ms"


RULES = ("minlength: 8; maxlength: 20; required: lower; required: upper; required: digit; "
         "required: [!#$%&*@^]")
EIGHT_SINGLES = "; ".join(f"required: [{c}]" for c in "abcdefgh") + "; allowed: ascii-printable"
# The rules of bench/rules, each with the length it is drawn at.
RULES_SETTINGS = [("setting-01", 16), ("setting-02", 64), ("setting-03", 16), ("setting-04", 64),
                  ("setting-05", 256), ("setting-06", 1024), ("setting-07", 256),
                  ("setting-08", 1024), ("setting-09", 64), ("setting-10", 1024),
                  ("setting-11", 256), ("setting-12", 1024)]


class Table:
    """Prints each row as soon as it is measured, so that a long run shows
    its progress, and keeps whether every target was met."""

    HEADER = ("workload", "passgen", "against", "their figure", "ratio", "target", "met")

    def __init__(self):
        self.all_met = True
        self.print_row(self.HEADER)
        print("|" + "|".join("---" for _ in self.HEADER) + "|", flush=True)

    @staticmethod
    def print_row(cells):
        print("| " + " | ".join(str(cell) for cell in cells) + " |", flush=True)

    def add(self, *cells, met):
        self.all_met = self.all_met and met
        self.print_row((*cells, "yes" if met else "NO"))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("passgen", type=Path, help="the passgen binary")
    parser.add_argument("--release", type=Path,
                        help="the static binary of the release archives, raced too")
    parser.add_argument("--start-runs", type=int, default=200,
                        help="alternating pairs for the start-up rows")
    parser.add_argument("--runs", type=int, default=9,
                        help="alternating pairs for the long password")
    parser.add_argument("--bulk-runs", type=int, default=3,
                        help="alternating pairs for the million requests (pwgen takes ~30 s)")
    args = parser.parse_args()
    passgen = str(args.passgen.resolve())
    folder = Path(tempfile.mkdtemp(prefix="passgen-bench-"))

    def answer_file(name, text):
        path = folder / name
        path.write_text(text)
        return str(path)

    # No config file of whoever runs the bench: a home of its own, where
    # passgen looks and finds none, as on a machine where nobody wrote one.
    home = folder / "home"
    home.mkdir()
    os.environ["HOME"] = str(home)
    for name in ("XDG_CONFIG_HOME", "PASSGEN_CONFIG"):
        os.environ.pop(name, None)

    sixteen = answer_file("16", "16\n")
    billion = answer_file("billion", f"{BILLION}\n")
    eight = answer_file("8", "8\n")
    requests = answer_file("requests", "16\n" * REQUESTS)
    pwgen_one = Command(["pwgen", "-s", "16", "1"])
    passgen_one = Command([passgen, "16"])
    table = Table()

    def start_up(label, ours, theirs, theirs_label, limit, aim=None):
        # Warm the page cache first, so that neither pays for a first load
        # from disk.
        for command in (ours, theirs):
            command.seconds()
        ours_s, theirs_s, ratio = race(ours, theirs, args.start_runs)
        target = f"<= {limit}x" + (f" (aim {aim}x)" if aim else "")
        table.add(f"start to exit: {label}", ms(ours_s), theirs_label, ms(theirs_s),
                  f"{ratio:.2f}x the time", target, met=ratio <= limit)

    def faster(label, ours, theirs, theirs_label, at_least, runs):
        ours_s, theirs_s, ratio = race(ours, theirs, runs)
        table.add(label, f"{ours_s:.3f} s", theirs_label, f"{theirs_s:.3f} s",
                  f"{1 / ratio:.0f}x faster", f">= {at_least}x faster", met=1 / ratio >= at_least)

    def slower(label, ours, theirs, theirs_label, at_most, runs):
        ours_s, theirs_s, ratio = race(ours, theirs, runs)
        table.add(label, f"{ours_s * 1000:.1f} ms", theirs_label, f"{theirs_s * 1000:.1f} ms",
                  f"{ratio:.2f}x the time", f"<= {at_most}x", met=ratio <= at_most)

    peer_kib = median_peak(pwgen_one)

    def peak(label, command, limit=1.5):
        kib = median_peak(command, 3)
        table.add(f"peak RSS: {label}", f"{kib} KiB", "pwgen -s 16 1", f"{peer_kib} KiB",
                  f"{kib / peer_kib:.2f}x", f"<= {limit}x", met=kib <= limit * peer_kib)

    # The default: the dialogue and the one-shot form against pwgen.
    start_up("stdin a file holding 16", Command([passgen], sixteen), pwgen_one, "pwgen -s 16 1",
             1.3, 1.1)
    start_up("passgen 16", passgen_one, pwgen_one, "pwgen -s 16 1", 1.3, 1.1)

    # The config file: looked for and absent (above), not looked for, and a
    # small one read, its defaults applied and its profiles checked.
    no_config = Command([passgen, "--no-config", "16"])
    start_up("passgen 16, no config file there", passgen_one, no_config, "passgen --no-config 16",
             1.05)
    config_home = folder / "config"
    (config_home / "passgen").mkdir(parents=True)
    (config_home / "passgen" / "config.toml").write_text(
        'symbols = true\nno-ambiguous = true\n\n[profile.admin]\n'
        'rules = "minlength: 20; required: upper; required: digit"\nbits = 128\n\n'
        '[profile.phrase]\nwords = true\nword-list = "short"\nlength = 6\n')
    # Against the same settings given as options: what reading the file
    # costs.
    with_config = Command([passgen, "16"], env={"XDG_CONFIG_HOME": str(config_home)})
    start_up("passgen 16, a config file (symbols, no-ambiguous, 2 profiles)", with_config,
             Command([passgen, "--no-config", "-y", "-B", "16"]), "passgen --no-config -y -B 16",
             1.1)

    # The same count of characters and raw bytes, so the time ratio is the
    # rate ratio: characters per second against bytes per second.
    def billion_characters(label, binary, at_least, aim=None):
        ours, peer, ratio = race(
            Command([binary], billion),
            Command(["dd", "if=/dev/urandom", "of=/dev/null", "bs=64K", f"count={DD_BLOCKS}",
                     "status=none"]), args.runs)
        rate = 1 / ratio
        target = f">= {at_least}x" + (f" (aim {aim}x)" if aim else "")
        table.add(label, f"{BILLION / ours / 1e6:.0f} M chars/s",
                  "dd from /dev/urandom, 64K blocks", f"{DD_BLOCKS * 65536 / peer / 1e6:.0f} MB/s",
                  f"{rate:.2f}x the rate", target, met=rate >= at_least)

    billion_characters("one password of 10^9 characters", passgen, 1.2)

    # 10^6 passwords of 16 against dd reading their 17 MB of output from
    # the kernel: the bits saved must pay for the work per password.
    slower("passgen 16 1000000 (17 MB)", Command([passgen, "16", str(REQUESTS)]),
           Command(["dd", "if=/dev/urandom", "of=/dev/null", "bs=64K",
                    f"count={17 * REQUESTS // 65536 + 1}", "status=none"]),
           "dd of 17 MB from /dev/urandom, 64K blocks", 1.0, args.bulk_runs)

    # Random bytes drawn, counted by strace on getrandom, against log2 of
    # the number of passwords the settings allow (the fewest bits any
    # exactly uniform method spends on average), as -v states it.
    def bytes_drawn(arguments, count):
        bits = strength_bits(passgen, arguments)
        command = [passgen, *arguments, *([str(count)] if count > 1 else [])]
        drawn = getrandom_bytes(command)
        least = count * bits / 8
        table.add(f"bytes drawn: {' '.join(['passgen', *command[1:]])}", f"{drawn / 1e6:.2f} MB",
                  "log2 of the count, in bytes", f"{least / 1e6:.2f} MB", f"{drawn / least:.3f}x",
                  "<= 1.05x", met=drawn <= 1.05 * least)

    for arguments, count in ((["16"], REQUESTS), (["-y", "16"], REQUESTS),
                             (["--site", "apple.com", "16"], REQUESTS), (["-w", "6"], REQUESTS),
                             (["-p", "16"], REQUESTS), (["-p", "-y", "16"], REQUESTS),
                             ([str(BILLION)], 1)):
        bytes_drawn(arguments, count)

    # One password, and one answer at the prompt, draw to their need: at
    # most their bits in whole bytes and 8 more, on average.
    def drawn_by_one(label, command, arguments):
        bits = strength_bits(passgen, arguments)
        mean = drawn_for_one(command, 300)
        most = -(-bits // 8) + 8
        table.add(f"bytes drawn, one: {label}", f"{mean:.1f} B", "bits in whole bytes + 8",
                  f"{most:.0f} B", f"{mean / most:.2f}x", "<= 1.0x", met=mean <= most)

    for arguments in (["16"], ["-y", "16"], ["-p", "16"], ["-w", "6"], ["--site", "apple.com"]):
        drawn_by_one("passgen " + " ".join(arguments), Command([passgen, *arguments]), arguments)
    drawn_by_one("16 typed at the prompt", Command([passgen], sixteen), ["16"])

    pwgen_bulk = Command(["pwgen", "-s", "16", str(REQUESTS)])
    faster("10^6 requests of length 16, piped in",
           shell(f"cat {requests} | exec {passgen} >/dev/null"), pwgen_bulk,
           "pwgen -s 16 1000000", 100, args.bulk_runs)
    faster("passgen 16 1000000", Command([passgen, "16", str(REQUESTS)]), pwgen_bulk,
           "pwgen -s 16 1000000", 100, args.bulk_runs)
    peak("length 8, asked on stdin", Command([passgen], eight), 1.4)
    peak("length 10^9, asked on stdin", Command([passgen], billion), 1.4)

    # Site rules: their start-up against the default's, the exact drawing
    # when few strings qualify, and -y in bulk against pwgen -sy.
    passgen_y = Command([passgen, "-y", "16"])
    passgen_rules = Command([passgen, "--rules", RULES, "16"])
    start_up("passgen -y 16", passgen_y, passgen_one, "passgen 16", 1.1)
    start_up("passgen --rules '<4 classes, 8 to 20>' 16", passgen_rules, passgen_one,
             "passgen 16", 1.1)
    slower("8 single-character requirements, length 8, 10^4 passwords",
           Command([passgen, "--rules", EIGHT_SINGLES, "8", "10000"]),
           Command([passgen, "8", "10000"]), "passgen 8 10000", 20, 21)
    faster("passgen -y 16 1000000", Command([passgen, "-y", "16", str(REQUESTS)]),
           Command(["pwgen", "-sy", "16", str(REQUESTS)]), "pwgen -sy 16 1000000", 100,
           args.bulk_runs)
    peak("passgen -y 16", passgen_y)
    peak("passgen --rules '<4 classes, 8 to 20>' 16", passgen_rules)

    # Passphrases against passwords of characters.
    passgen_words = Command([passgen, "-w", "6"])
    start_up("passgen -w 6", passgen_words, passgen_one, "passgen 16", 1.1)
    slower("passgen -w 6 1000000", Command([passgen, "-w", "6", str(REQUESTS)]),
           Command([passgen, "16", str(REQUESTS)]), "passgen 16 1000000", 3, 9)
    peak("passgen -w 6", passgen_words)
    start_up("passgen -w 6 --case=title", Command([passgen, "-w", "6", "--case=title"]),
             passgen_one, "passgen 16", 1.1)
    # The large list again, as a file that passgen reads, sorts and checks.
    large_list = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data",
                              "eff_large_wordlist.txt")
    start_up("passgen -w 6 --word-list=<the large list as a file>",
             Command([passgen, "-w", "6", f"--word-list={large_list}"]), passgen_words,
             "passgen -w 6", 1.3)

    # Passphrases shaped to meet rules: a site's, at start-up and in memory,
    # and -y's four classes in bulk.
    passgen_site_words = Command([passgen, "--site", "apple.com", "-w", "6", "--case=random",
                                  "--separator-set=0123456789"])
    start_up("passgen --site apple.com -w 6 --case=random --separator-set=0123456789",
             passgen_site_words, passgen_one, "passgen 16", 1.5)
    slower("passgen -w 5 --case=random --separator-set='0123456789!#$%' -y 1000000",
           Command([passgen, "-w", "5", "--case=random", "--separator-set=0123456789!#$%", "-y",
                    str(REQUESTS)]),
           Command([passgen, "-w", "5", str(REQUESTS)]), "passgen -w 5 1000000", 4, 9)
    peak("passgen --site apple.com -w 6 --case=random --separator-set=0123456789",
         passgen_site_words)

    # Long passphrases numbered under rules: no character twice in a row
    # and a long upper bound, against the same words without rules; then
    # the worst that passgen still numbers (six one-digit requirements, an
    # exact length, the most words it allows there) and, with more words,
    # its refusal.
    digits_between = ["--case=random", "--separator-set=0123456789"]
    no_repeats = Command([passgen, "-w", "30", *digits_between, "--rules",
                          "maxlength: 1000; max-consecutive: 1; allowed: lower, upper, digit"])
    slower("passgen -w 30 <random case, digits> --rules '<maxlength 1000, max-consecutive 1>'",
           no_repeats, Command([passgen, "-w", "30", *digits_between]),
           "passgen -w 30 <random case, digits>", 50, 9)
    peak("passgen -w 30 <random case, digits> --rules '<maxlength 1000, max-consecutive 1>'",
         no_repeats, 4)
    six_digits = "; ".join(f"required: [{d}]" for d in range(6))
    for words, length, label in ((62, 450, "the most words numbered"),
                                 (128, 1000, "refused")):
        rules = f"minlength: {length}; maxlength: {length}; {six_digits}; allowed: lower, upper, digit"
        worst = Command([passgen, "-w", str(words), *digits_between, "--rules", rules],
                        quiet=True)
        seconds = statistics.median(worst.seconds(check=False) for _ in range(3))
        kib = median_peak(worst, 3)
        limit = (10, 256 * 1024) if words == 62 else (0.1, 256 * 1024)
        table.add(f"worst setting, {label}: -w {words} <random case, digits> --rules "
                  f"'<exactly {length}, six digits required>'", f"{seconds:.2f} s, {kib} KiB",
                  "", "", "", f"<= {limit[0]} s, <= 256 MiB",
                  met=seconds <= limit[0] and kib <= limit[1])

    # Sites: the lookup and the default length at start-up, bulk against
    # -y, and a large sites file read at run time.
    passgen_site = Command([passgen, "--site", "apple.com"])
    start_up("passgen --site apple.com", passgen_site, passgen_one, "passgen 16", 1.1)
    slower("passgen --site apple.com 16 1000000",
           Command([passgen, "--site", "apple.com", "16", str(REQUESTS)]),
           Command([passgen, "-y", "16", str(REQUESTS)]), "passgen -y 16 1000000", 1.5, 9)
    peak("passgen --site apple.com", passgen_site)

    # Pronounceable passwords against passwords of characters: each counted
    # exactly and drawn by its index.
    passgen_pronounceable = Command([passgen, "-p", "16"])
    start_up("passgen -p 16", passgen_pronounceable, passgen_one, "passgen 16", 1.1)
    slower("passgen -p 16 1000000", Command([passgen, "-p", "16", str(REQUESTS)]),
           Command([passgen, "16", str(REQUESTS)]), "passgen 16 1000000", 3, 9)
    slower("passgen -p -y 16 1000000", Command([passgen, "-p", "-y", "16", str(REQUESTS)]),
           Command([passgen, "-y", "16", str(REQUESTS)]), "passgen -y 16 1000000", 4, 9)
    peak("passgen -p --site apple.com", Command([passgen, "-p", "--site", "apple.com"]))

    # Handing on: the clipboard under a virtual X server (each run's holder
    # gives up when the next takes the clipboard), and a QR code through
    # libqrencode, loaded for it.
    with virtual_display() as display:
        clip = Command([passgen, "--clip=1", "16"], quiet=True, env={"DISPLAY": display})
        start_up("passgen --clip 16 (until it returns; Xvfb)", clip, passgen_one, "passgen 16", 3)
    # The same on Wayland, through passgen's module and the compositor's
    # data-control, against passgen 16 run the same way (as the same user).
    if (Path(passgen).parent / "passgen-wayland.so").exists() and shutil.which("sway"):
        with headless_sway(passgen) as (prefix, env, copy):
            clip = Command(prefix + [copy, "--clip=1", "16"], quiet=True, env=env)
            plain = Command(prefix + [copy, "16"], env=env)
            start_up("passgen --clip 16 (until it returns; sway)", clip, plain,
                     "passgen 16, same user", 3)
    start_up("passgen --qr 16", Command([passgen, "--qr", "16"]), passgen_one, "passgen 16", 1.5)

    sites_file = answer_file("sites.json", sites_json(5_000_000))
    with_file = Command([passgen, f"--sites-file={sites_file}", "--site", "example.com"],
                        quiet=True)
    without = Command([passgen, "--site", "example.com"], quiet=True)
    with_file.seconds()
    ours_s, theirs_s, _ = race(with_file, without, 21)
    table.add("passgen --sites-file=<5 MB> --site example.com", ms(ours_s),
              "passgen --site example.com", ms(theirs_s), f"{(ours_s - theirs_s) * 1000:.0f} ms more",
              "< 500 ms more", met=ours_s - theirs_s < 0.5)

    # Rules built to be slow to draw from exactly (bench/rules), each at its
    # length, against -y at the same length.
    ratios = {}
    for name, length in RULES_SETTINGS:
        rules = (Path(__file__).parent / "rules" / f"{name}.rules").read_text().strip()
        ours_s, theirs_s, ratio = race(Command([passgen, "--rules", rules, str(length), "100"]),
                                       Command([passgen, "-y", str(length), "100"]), 9)
        ratios[name] = ratio
        table.add(f"{name}, length {length}, 100 passwords", f"{ours_s * 1000:.1f} ms",
                  f"passgen -y {length} 100", f"{theirs_s * 1000:.1f} ms", f"{ratio:.2f}x the time",
                  "<= 50x", met=ratio <= 50)
    worst = max(ratios, key=ratios.get)
    print(f"| the worst of the twelve: {worst}, {ratios[worst]:.2f}x | | | | | | |", flush=True)
    setting_08 = (Path(__file__).parent / "rules" / "setting-08.rules").read_text().strip()
    slower("setting-08, 1000 passwords of 1024",
           Command([passgen, "--rules", setting_08, "1024", "1000"]),
           Command([passgen, "-y", "1024", "1000"]), "passgen -y 1024 1000", 20, 9)
    setting_10 = (Path(__file__).parent / "rules" / "setting-10.rules").read_text().strip()
    peak("passgen -v --rules <setting-10> 1024", Command([passgen, "-v", "--rules", setting_10,
                                                           "1024"]), 4)

    # make run again with nothing to rebuild: to the banner and the prompt
    # (its input empty, so passgen ends there), all make's own work
    # included.
    source = Path(__file__).resolve().parent.parent
    make_run = Command(["make", "-s", "-C", str(source), "run"])
    make_run.seconds()
    seconds = statistics.median(make_run.seconds() for _ in range(9))
    table.add("make run with nothing to rebuild, to the prompt", f"{seconds * 1000:.0f} ms", "",
              "", "", "<= 1 s", met=seconds <= 1.0)

    # The static binary of the release archives: its start against a program
    # that does nothing (but is linked dynamically, as most are), its
    # memory, and its rate.
    if args.release:
        release = str(args.release.resolve())
        empty_source = folder / "empty.c"
        empty_source.write_text("int main(void) { return 0; }\n")
        empty = str(folder / "empty")
        subprocess.run(["cc", "-O2", "-o", empty, str(empty_source)], check=True)
        release_one = Command([release, "16"])
        start_up("release binary: passgen 16", release_one, Command([empty]),
                 "an empty C program, linked dynamically", 1.0)
        peak("release binary: passgen 16", release_one, 0.8)
        billion_characters("release binary: one password of 10^9 characters", release, 1.2)

    shutil.rmtree(folder)
    print(f"\nmedians; ratios are medians of back-to-back pairs ({args.start_runs} pairs for "
          f"start-up, {args.runs} for the long password, {args.bulk_runs} for the bulk rows against "
          f"pwgen, 21 for the requirements and the sites file, 9 for passphrases, a site in "
          f"bulk and the slow rules)")
    return 0 if table.all_met else 1


if __name__ == "__main__":
    sys.exit(main())
