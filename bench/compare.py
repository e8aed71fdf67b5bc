#!/usr/bin/env python3
"""Times passgen side by side with its peers and prints one table.

Each workload runs passgen and its peer alternately, so that both see the
same machine load, and compares medians. Peak memory comes from GNU time.
Exits with status 1 when a target is missed.
"""

import argparse
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

BILLION = 1_000_000_000
REQUESTS = 1_000_000


def ensure_tools():
    """Installs the peers from Debian's archive when they are missing."""
    missing = [package for package, path in (("pwgen", "pwgen"), ("time", "/usr/bin/time"))
               if not shutil.which(path)]
    if missing:
        print("installing", " ".join(missing), file=sys.stderr)
        subprocess.run(["apt-get", "update", "-q"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["apt-get", "install", "-y", "-q", *missing], check=True,
                       stdout=subprocess.DEVNULL)
    if not shutil.which("openssl"):
        sys.exit("openssl(1) is needed as the peer for long passwords")


def seconds(command):
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, executable="/bin/bash")
    return time.perf_counter() - start


def race(ours, peer, runs):
    """Runs the two commands alternately; returns the median seconds of each
    and the median of the ratios peer/ours, pair by pair: the two runs of a
    pair follow each other, so they see the same load on the machine."""
    pairs = [(seconds(ours), seconds(peer)) for _ in range(runs)]
    return (statistics.median(o for o, _ in pairs), statistics.median(p for _, p in pairs),
            statistics.median(p / o for o, p in pairs))


def peak_kib(command):
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "/bin/bash", "-c", command],
                            check=True, stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("passgen", type=Path, help="the passgen binary")
    parser.add_argument("--runs", type=int, default=5, help="runs of each command")
    args = parser.parse_args()
    ensure_tools()
    passgen = args.passgen.resolve()
    rows = []

    # The same number of characters each, so the time ratio is the rate ratio.
    ours, peer, ratio = race(f"echo {BILLION} | {passgen} > /dev/null",
                             f"openssl rand -base64 {BILLION * 3 // 4} > /dev/null", args.runs)
    rows.append(("10^9 characters, one password", f"{BILLION / ours / 1e9:.2f} G chars/s",
                 "openssl rand -base64", f"{BILLION / peer / 1e9:.2f} G chars/s",
                 f"{ratio:.2f}x", ">= 1.2x (aim 2x)", ratio >= 1.2))

    ours, peer, ratio = race(f"yes 16 | head -n {REQUESTS} | {passgen} > /dev/null",
                             f"pwgen -s 16 {REQUESTS} > /dev/null", args.runs)
    rows.append(("10^6 requests of length 16", f"{ours:.3f} s", "pwgen -s", f"{peer:.3f} s",
                 f"{ratio:.0f}x", ">= 50x", ratio >= 50))

    long_kib = max(peak_kib(f"echo {BILLION} | {passgen} > /dev/null") for _ in range(2))
    short_kib = min(peak_kib(f"echo 8 | {passgen} > /dev/null") for _ in range(2))
    growth = long_kib - short_kib
    rows.append(("peak memory, length 10^9", f"{long_kib} KiB", "passgen, length 8",
                 f"{short_kib} KiB", f"+{growth} KiB", "<= +1024 KiB", growth <= 1024))

    header = ("workload", "passgen", "peer", "peer figure", "ratio", "target", "met")
    table = [header] + [row[:-1] + ("yes" if row[-1] else "NO",) for row in rows]
    widths = [max(len(str(row[i])) for row in table) for i in range(len(header))]
    for i, row in enumerate(table):
        print("| " + " | ".join(str(cell).ljust(w) for cell, w in zip(row, widths)) + " |")
        if i == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    print(f"\nmedians of {args.runs} alternating runs each; ratios are medians of the pairs")
    return 0 if all(row[-1] for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
