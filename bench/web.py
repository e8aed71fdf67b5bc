#!/usr/bin/python3
"""The web page beside the console program, in one table: its size plain
and gzipped, the time from navigation to the first password in headless
Chromium, 10^5 passwords of 16 through passgen.run against `passgen 16
100000`, and the WebAssembly memory at its largest. Exits with status 1
when a target is missed.

    web.py PAGE.html PASSGEN
"""

import gzip
import statistics
import subprocess
import sys
import time
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

RUNS = 9
# Settings that ask the most memory of the program.
HEAVY = [["16", "100000"], ["-w", "-y", "--case=random", "--separator-set=0123456789", "128"],
         ["--rules", "max-consecutive: 1; required: lower; required: upper; required: digit", "1024"],
         ["-p", "-y", "1024"], ["--site", "apple.com", "63", "100"], ["--list-sites"]]


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def main(page, passgen):
    rows = []
    met = True

    def add(name, ours, peer, theirs, comparison, target, ok):
        nonlocal met
        met = met and ok
        rows.append(f"| {name} | {ours} | {peer} | {theirs} | {comparison} | {target} | "
                    f"{'yes' if ok else 'NO'} |")
        print(rows[-1], flush=True)

    print("| web page | it | beside | that | comparison | target | met |\n|---|---|---|---|---|---|---|")
    data = Path(page).read_bytes()
    add("the page's size", f"{len(data) / 1024:.0f} KiB", "", "", "", "<= 1024 KiB",
        len(data) <= 1024 * 1024)
    packed = len(gzip.compress(data, 9))
    add("the page gzipped", f"{packed / 1024:.0f} KiB", "", "", "", "<= 400 KiB", packed <= 400 * 1024)

    driver = browser()
    try:
        firsts = []
        for _ in range(RUNS):
            driver.get("about:blank")
            driver.get(Path(page).resolve().as_uri())
            WebDriverWait(driver, 20).until(lambda d: d.execute_script(
                "return performance.getEntriesByName('passgen-first-password').length"))
            firsts.append(driver.execute_script(
                "return performance.getEntriesByName('passgen-first-password')[0].startTime"))
        first = statistics.median(firsts)
        add("navigation to the first password, headless Chromium", f"{first:.0f} ms", "", "", "",
            "<= 300 ms", first <= 300)

        bulk = []
        console = []
        for _ in range(RUNS):
            bulk.append(driver.execute_script("""
                const t = performance.now();
                const r = passgen.run(['16', '100000']);
                if (r.status !== 0 || r.out.length !== 1700000) throw new Error('wrong output');
                return performance.now() - t;"""))
            start = time.perf_counter()
            subprocess.run([passgen, "--no-config", "16", "100000"], stdout=subprocess.DEVNULL,
                           check=True)
            console.append((time.perf_counter() - start) * 1000)
        ratio = statistics.median(b / c for b, c in zip(bulk, console))
        add("passgen.run(['16', '100000'])", f"{statistics.median(bulk):.1f} ms",
            "passgen 16 100000", f"{statistics.median(console):.1f} ms", f"{ratio:.2f}x the time",
            "<= 3x", ratio <= 3)

        memory = max(driver.execute_script(
            "const r = passgen.run(arguments[0]); if (r.status) throw new Error(r.err); "
            "return passgen.memoryBytes", setting) for setting in HEAVY)
        add("WebAssembly memory, the largest of six heavy settings",
            f"{memory / 1024 / 1024:.0f} MiB", "", "", "", "<= 16 MiB", memory <= 16 * 1024 * 1024)
    finally:
        driver.quit()
    print(f"\nmedians of {RUNS} runs; the 10^5 row's ratio is the median of back-to-back pairs")
    return 0 if met else 1


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
