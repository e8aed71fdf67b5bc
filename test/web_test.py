#!/usr/bin/python3
"""The web page, in node and in a real browser, against the console program.

    web_test.py PAGE.html PASSGEN [SCREENSHOT_FOLDER]

node:    the page's own module (read out of the page) answers a table of
         command lines as the console program does: the same status, the
         same messages and strength lines, passwords of the same shape.
browser: headless Chromium (chromium-driver, through selenium) opens the
         page from disk: a table of settings in each kind given as the
         address's fragment, whose passwords meet the settings and whose
         shown command the console program accepts with the same strength;
         the console's own error lines; a chi-square test of passgen.run;
         no request but the page's own file (also offline) and no CSP
         violation; a word list of one's own, and the Wi-Fi QR code read
         back by zbarimg; nothing stored; keyboard alone from Length to the
         clipboard (the page served from 127.0.0.1, where the clipboard
         can be granted); 320 px without sideways scrolling; JavaScript
         and WebAssembly off; screenshots at 1280 and 360 px.
Needs Debian's python3-selenium, so runs under /usr/bin/python3.
"""

import http.server
import json
import math
import os
import shlex
import shutil
import string
import subprocess
import sys
import tempfile
import threading
import urllib.parse
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

PAGE, PASSGEN = Path(sys.argv[1]).resolve(), str(Path(sys.argv[2]).resolve())
SHOTS = Path(sys.argv[3]) if len(sys.argv) > 3 else PAGE.parent
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}")


def console(args):
    result = subprocess.run([PASSGEN, *args], capture_output=True, text=True, timeout=60,
                            env=dict(os.environ, PASSGEN_CONFIG="/dev/null"))
    return {"status": result.returncode, "out": result.stdout, "err": result.stderr}


# ---- node ---------------------------------------------------------------

AGREEMENT = [
    ["16"], ["-y", "16", "5"], ["-B", "-x", "abc", "20"], ["--bits", "80"],
    ["-y", "--bits", "128"], ["--site", "apple.com"], ["--site", "costco.ca"],
    ["--site", "packageconciergeadmin.com"], ["--site", "nosuchsite.example"],
    ["--rules", "minlength: 10; required: digit; allowed: [a-f]", "12"],
    ["--rules", "max-consecutive: 1; allowed: [ab]", "9", "4"],
    ["-w", "6"], ["-w", "--word-list=short", "--case=title", "--separator-set=0123456789", "5"],
    ["-w", "-y", "6", "3"], ["-p", "16"], ["-p", "-y", "12", "3"], ["--wifi=home"],
    ["--rules", "bogus"], ["0"], ["--site", "apple.com", "100"], ["-w", "--word-list=missing.txt", "4"],
    ["--bogus"], ["-y", "--rules", "allowed: [a]", "8"], ["--help"], ["--version"],
    ["--list-sites"], ["--list-syllables"],
]


def shape(out):
    return [len(line) for line in out.splitlines()]


def in_node(table, *options):
    answer = subprocess.run(["node", str(Path(__file__).with_name("web_node.js")), str(PAGE), *options],
                            input=json.dumps(table), capture_output=True, text=True, timeout=120)
    check(answer.returncode == 0, f"node ran the page's module: {answer.stderr}")
    return json.loads(answer.stdout) if answer.returncode == 0 else []


def test_node():
    table = [["-v", *args] for args in AGREEMENT]
    for args, web in zip(table, in_node(table)):
        native = console(args)
        name = shlex.join(args)
        check(web["status"] == native["status"], f"node {name}: status {web['status']} != {native['status']}")
        check(web["err"] == native["err"], f"node {name}: err {web['err']!r} != {native['err']!r}")
        if args[1] in ("--help", "--version", "--list-sites", "--list-syllables") or native["status"]:
            check(web["out"] == native["out"], f"node {name}: out differs")
        elif "-w" in args:
            check(len(web["out"].splitlines()) == len(native["out"].splitlines()),
                  f"node {name}: {web['out']!r} against {native['out']!r}")
        else:
            check(shape(web["out"]) == shape(native["out"]),
                  f"node {name}: {web['out']!r} against {native['out']!r}")
    # Where node has no global crypto (node 18), the bytes come from its
    # crypto module: 22 characters of 63, which only the first allow.
    runs = in_node([["--bits=128", "1000"]], "--without-global-crypto")
    lines = runs[0]["out"].splitlines() if runs else []
    check(len(lines) == 1000 and all(len(p) == 22 and set(p) <= ALPHANUMERIC_BANG for p in lines)
          and len(set(lines)) == 1000, "node without a global crypto draws from its crypto module")
    print(f"node: {len(table)} command lines agree with the console program; "
          "without a global crypto too")


# ---- the browser ----------------------------------------------------------

def browser(width=1280, height=900, arguments=()):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", f"--window-size={width},{height}", *arguments):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    # The width asked for exactly: a headless window has a least width of
    # its own.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    # Every CSP violation, from the first script on.
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
        window.cspViolations = [];
        document.addEventListener('securitypolicyviolation',
          (e) => window.cspViolations.push(e.violatedDirective + ' ' + e.blockedURI));"""})
    return driver


def open_page(driver, fragment="", base=None):
    url = (base or PAGE.as_uri()) + ("#" + urllib.parse.quote(fragment, safe="") if fragment else "")
    driver.get("about:blank")
    driver.get(url)
    WebDriverWait(driver, 20).until(lambda d: d.execute_script(
        "return document.getElementById('passwords').textContent !== '' || "
        "!document.getElementById('problem').hidden"))


def shown(driver):
    return driver.execute_script("""
        const t = (id) => document.getElementById(id).textContent;
        return {passwords: t('passwords'), problem: document.getElementById('problem').hidden ? '' : t('problem'),
                bits: t('strength-bits'), word: t('strength-word'),
                command: document.getElementById('command').value, messages: t('messages')};""")


def lowers(text):
    return any(c in string.ascii_lowercase for c in text)


def uppers(text):
    return any(c in string.ascii_uppercase for c in text)


def digits(text):
    return any(c in string.digits for c in text)


def symbols(text):
    return any(c in string.punctuation for c in text)


ALPHANUMERIC_BANG = set(string.ascii_letters + string.digits + "!")
PRINTABLE = set(string.printable) - set(string.whitespace)

# Settings in each kind, as a person would give them in the address, and
# what every password shown must be.
SETTINGS = [
    ("", lambda p: len(p) == 22 and set(p) <= ALPHANUMERIC_BANG),
    ("20 5", lambda p: len(p) == 20 and set(p) <= ALPHANUMERIC_BANG),
    ("-y 16", lambda p: len(p) == 16 and lowers(p) and uppers(p) and digits(p) and symbols(p)),
    ("-B --exclude=xyz 30", lambda p: len(p) == 30 and not set(p) & set("0O1lI|'`xyz")),
    ("--symbols=-_ 12",
     lambda p: len(p) == 12 and ("-" in p or "_" in p) and set(p) <= ALPHANUMERIC_BANG | set("-_")),
    ("'--rules=minlength: 12; maxlength: 14; required: digit; allowed: [a-f]'",
     lambda p: 12 <= len(p) <= 14 and set(p) <= set("abcdef0123456789") and digits(p)),
    ("--site=apple.com",
     lambda p: len(p) == 20 and lowers(p) and uppers(p) and digits(p) and set(p) <= PRINTABLE),
    ("--site=packageconciergeadmin.com", lambda p: len(p) == 4 and p.isdigit()),
    ("--site=costco.ca 3", lambda p: len(p) == 3),  # too short: the console's error
    ("-w 6", lambda p: len(p.split("-")) == 6 and p.replace("-", "").isalpha()),
    ("-w --word-list=short --case=title '--separator= ' 4",
     lambda p: len(p.split(" ")) == 4 and all(w[:1].isupper() for w in p.split(" "))),
    ("-w -y 5", lambda p: lowers(p) and uppers(p) and digits(p) and symbols(p)),
    ("-p 14", lambda p: len(p) == 14 and p.isalpha()),
    ("-p -y 12 3", lambda p: len(p) == 12 and uppers(p) and digits(p) and symbols(p)),
    ("--wifi=home", lambda p: 8 <= len(p) <= 63 and p.isalnum()),
]


def test_settings(driver):
    for fragment, meets in SETTINGS:
        open_page(driver, fragment)
        if "under 64 bits" in shown(driver)["problem"]:
            driver.find_element(By.ID, "generate").click()
        page = shown(driver)
        command = shlex.split(page["command"])
        check(command[0] == "passgen", f"{fragment!r}: the command shown is {page['command']!r}")
        native = console(["-v", *command[1:]])
        if native["status"] != 0:
            check(page["problem"] == native["err"].rstrip("\n") and page["passwords"] == "",
                  f"{fragment!r}: the page shows {page['problem']!r}, the console {native['err']!r}")
            continue
        passwords = page["passwords"].split("\n")
        expected = native["out"].count("\n")
        check(len(passwords) == expected, f"{fragment!r}: {len(passwords)} passwords, not {expected}")
        for password in passwords:
            check(meets(password), f"{fragment!r}: {password!r} does not meet the settings")
        stated = native["err"].rstrip("\n").rsplit(": ", 1)[-1]
        check(page["bits"] == stated, f"{fragment!r}: the page says {page['bits']!r}, the console {stated!r}")
        bits = float(stated.split()[0])
        word = "weak" if bits < 64 else "good" if bits < 128 else "strong"
        check(page["word"] == word, f"{fragment!r}: {page['word']!r} for {stated}")
        check(page["messages"] == native["err"].rstrip("\n"), f"{fragment!r}: messages {page['messages']!r}")
        check(not any(p and p in driver.current_url for p in passwords),
              f"{fragment!r}: a password in the address")
    print(f"browser: {len(SETTINGS)} settings shown as the console program makes them")


def test_errors(driver):
    for fragment in ["'--rules=bogus' 16", "0", "--site=apple.com 100", "'--rules=maxlength: 4' 8"]:
        open_page(driver, fragment)
        page = shown(driver)
        native = console(["-v", *shlex.split(fragment)])
        check(native["status"] == 2, f"{fragment!r}: the console accepts it")
        check(page["problem"] == native["err"].rstrip("\n"),
              f"{fragment!r}: the page shows {page['problem']!r}, the console {native['err']!r}")
        check(page["passwords"] == "" and page["bits"] == "", f"{fragment!r}: passwords shown")
    # An address the page cannot take whole makes nothing, and says why.
    for fragment, said in [("-y --bogus", "no control for: --bogus"),
                           ("'unterminated", "no control for: 'unterminated"),
                           ("--word-list=mine.txt -w 5", "Choose the word list mine.txt again")]:
        open_page(driver, fragment)
        page = shown(driver)
        check(said in page["problem"] and page["passwords"] == "", f"{fragment!r}: {page}")
    # A link whose settings are weak says so before it makes anything.
    open_page(driver, "8")
    page = shown(driver)
    check("under 64 bits" in page["problem"] and page["passwords"] == "",
          f"a weak link: {page['problem']!r}, {page['passwords']!r}")
    driver.find_element(By.ID, "generate").click()
    check(len(shown(driver)["passwords"]) == 8, "Generate after the warning makes the weak password")
    print("browser: the console's errors, and the warning before weak settings")


def test_uniform(driver):
    # 3 letters of a, b, c with at least one a: the 27 - 8 = 19 passwords.
    allowed = ["".join(t) for t in __import__("itertools").product("abc", repeat=3) if "a" in t]
    draws = 200 * len(allowed)
    open_page(driver)
    result = driver.execute_script(
        "return passgen.run(['--rules', 'allowed: [abc]; required: [a]', '3', arguments[0]])", str(draws))
    counts = {p: 0 for p in allowed}
    for line in result["out"].splitlines():
        check(line in counts, f"passgen.run drew {line!r}, which the rules forbid")
        counts[line] = counts.get(line, 0) + 1
    expected = draws / len(allowed)
    chi2 = sum((n - expected) ** 2 / expected for n in counts.values())
    # 18 degrees of freedom: above 42.3 one time in a thousand.
    check(result["status"] == 0 and chi2 < 42.3, f"chi-square {chi2:.1f} over {len(allowed)} passwords")
    print(f"browser: {draws} draws through passgen.run, chi-square {chi2:.1f} (18 degrees of freedom)")


def test_word_file_and_qr(driver):
    # A word list of one's own: read in the page, named in the command as
    # the file, which the console program then reads from where it is.
    with tempfile.TemporaryDirectory() as folder:
        words = Path(folder) / "my words.txt"
        words.write_text("alpha\nbeta\ngamma\ndelta\n")
        open_page(driver, "-w 5")
        driver.find_element(By.CSS_SELECTOR, "#words-settings summary").click()
        driver.execute_script("document.getElementById('word-list').value = 'file';"
                              "document.getElementById('word-file').hidden = false;")
        driver.find_element(By.ID, "word-file").send_keys(str(words))
        WebDriverWait(driver, 10).until(lambda d: "--word-list" in shown(d)["command"])
        page = shown(driver)
        check(page["command"] == "passgen -w '--word-list=my words.txt' 5", f"command {page['command']!r}")
        passphrase = page["passwords"].split("-")
        check(len(passphrase) == 5 and set(passphrase) <= {"alpha", "beta", "gamma", "delta"},
              f"a passphrase of the file's words: {page['passwords']!r}")
        native = subprocess.run(["sh", "-c", page["command"].replace("passgen", PASSGEN, 1) + " -v"],
                                cwd=folder, capture_output=True, text=True, timeout=60)
        check(native.returncode == 0 and native.stderr.strip().endswith(page["bits"]),
              f"the console program on the file: {native.stderr!r}, the page {page['bits']!r}")
    # The QR code of a Wi-Fi network's join text, read back from the screen.
    if not shutil.which("zbarimg"):
        print("browser: zbarimg missing, the QR code is not read back")
        return
    open_page(driver, "--wifi=my;net --wifi-hidden")
    driver.find_element(By.ID, "show-qr").click()
    password = shown(driver)["passwords"]
    with tempfile.TemporaryDirectory() as folder:
        image = Path(folder) / "qr.png"
        code = driver.find_element(By.CSS_SELECTOR, "#qr svg")
        driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", code)
        image.write_bytes(code.screenshot_as_png)
        read = subprocess.run(["zbarimg", "--raw", "-q", str(image)], capture_output=True, text=True)
    expected = f"WIFI:T:WPA;S:my\\;net;P:{password};H:true;;"
    check(read.stdout.strip() == expected, f"the QR code reads {read.stdout.strip()!r}, not {expected!r}")
    driver.find_element(By.ID, "show-qr").click()
    check(not driver.find_element(By.ID, "qr").is_displayed(), "the QR code hides again")
    print("browser: a word list of one's own; the Wi-Fi QR code read back")


def network_requests(driver):
    requests = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            requests.append(message["params"]["request"]["url"].split("#")[0])
    return requests


def test_nothing_leaves(driver):
    driver.get_log("performance")
    open_page(driver, "-y --site=apple.com")
    driver.find_element(By.ID, "generate").click()
    driver.find_element(By.ID, "show-qr").click()
    check(driver.find_element(By.CSS_SELECTOR, "#qr svg") is not None, "the QR code is drawn")
    requests = network_requests(driver)
    check(requests == [PAGE.as_uri()], f"requests: {requests}")
    violations = driver.execute_script("return window.cspViolations")
    check(violations == [], f"CSP violations: {violations}")
    logged = [e["message"] for e in driver.get_log("browser") if "Content Security Policy" in e["message"]]
    check(logged == [], f"CSP messages: {logged}")
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": 0, "uploadThroughput": 0})
    open_page(driver, "-w 5")
    check(len(shown(driver)["passwords"].split("-")) == 5, "offline, the page still makes passphrases")
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    print("browser: no request but the page itself, offline too; no CSP violation")


def stored(driver):
    return driver.execute_async_script("""
        const done = arguments[0];
        (async () => {
          const found = [];
          if (localStorage.length) found.push('localStorage');
          if (sessionStorage.length) found.push('sessionStorage');
          if (document.cookie) found.push('cookie');
          if (window.indexedDB && indexedDB.databases && (await indexedDB.databases()).length) found.push('IndexedDB');
          if (window.caches && (await caches.keys()).length) found.push('cache');
          if (navigator.serviceWorker && (await navigator.serviceWorker.getRegistrations()).length) found.push('service worker');
          return found;
        })().then(done, (e) => done(['error: ' + e]));""")


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def test_keyboard_and_clipboard(driver):
    # file:// cannot be granted the clipboard: the page from 127.0.0.1.
    handler = lambda *a, **k: Quiet(*a, directory=str(PAGE.parent), **k)  # noqa: E731
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = f"http://127.0.0.1:{server.server_address[1]}"
    try:
        driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        open_page(driver, base=f"{origin}/{PAGE.name}")
        body = driver.find_element(By.TAG_NAME, "body")
        body.click()
        for _ in range(40):
            if driver.switch_to.active_element.get_attribute("id") == "length":
                break
            driver.switch_to.active_element.send_keys(Keys.TAB)
        check(driver.switch_to.active_element.get_attribute("id") == "length", "Tab reaches Length")
        driver.switch_to.active_element.send_keys("19", Keys.ENTER)
        password = shown(driver)["passwords"]
        check(len(password) == 19, f"Enter in Length made {password!r}")
        for _ in range(40):
            if driver.switch_to.active_element.get_attribute("id") == "copy":
                break
            driver.switch_to.active_element.send_keys(Keys.TAB)
        check(driver.switch_to.active_element.text == "Copy", "Tab reaches Copy")
        driver.switch_to.active_element.send_keys(Keys.ENTER)
        WebDriverWait(driver, 5).until(lambda d: d.find_element(By.ID, "copy-note").is_displayed())
        pasted = driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]('error: ' + e))")
        check(pasted == password, f"the clipboard holds {pasted!r}, not the password")
        # The site field: Enter takes the first known host that fits.
        site = driver.find_element(By.ID, "site")
        site.clear()
        site.send_keys("apple", Keys.ENTER)
        page = shown(driver)
        check(site.get_attribute("value") == "apple.com" and "--site=apple.com" in page["command"],
              f"Enter in Site: {site.get_attribute('value')!r}, {page['command']!r}")
        check(len(page["passwords"]) == 19, f"apple.com's password of 19 {page['passwords']!r}")
        check(stored(driver) == [], f"stored: {stored(driver)}")
        check(password not in driver.current_url, "a password in the address")
        driver.find_element(By.ID, "clear").click()
        check(shown(driver)["passwords"] == "" and shown(driver)["bits"] == "", "Clear empties the page")
        # 45 s after a copy the page offers to empty the clipboard (the
        # page's clock run ahead by the browser, not waited for).
        driver.find_element(By.ID, "generate").click()
        driver.find_element(By.ID, "copy").click()
        WebDriverWait(driver, 5).until(lambda d: d.find_element(By.ID, "copy-note").is_displayed())
        offer = driver.find_element(By.ID, "empty-offer")
        check(not offer.is_displayed(), "the offer to empty the clipboard comes at once")
        copied = driver.execute_script("return Date.now()")
        driver.execute_cdp_cmd("Emulation.setVirtualTimePolicy", {"policy": "advance", "budget": 44000})
        WebDriverWait(driver, 10).until(lambda d: d.execute_script("return Date.now()") - copied >= 43000)
        check(not offer.is_displayed(), "the offer comes before 45 s")
        driver.execute_cdp_cmd("Emulation.setVirtualTimePolicy", {"policy": "advance", "budget": 2000})
        WebDriverWait(driver, 10).until(lambda d: offer.is_displayed())
        driver.execute_cdp_cmd("Emulation.setVirtualTimePolicy", {"policy": "advance"})
        driver.find_element(By.ID, "empty-clipboard").click()
        WebDriverWait(driver, 5).until(lambda d: not offer.is_displayed())
        pasted = driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0], (e) => arguments[0]('error: ' + e))")
        check(pasted == "", f"the clipboard still holds {pasted!r} after the page emptied it")
    finally:
        server.shutdown()
    print("browser: keyboard alone from Length to the clipboard; Enter in Site; nothing stored; "
          "the offer to empty the clipboard after 45 s")


def test_narrow_and_screenshots():
    for width, height in ((1280, 1000), (360, 1400)):
        driver = browser(width, height)
        try:
            open_page(driver, "-y --site=apple.com")
            driver.save_screenshot(str(SHOTS / f"passgen-{width}.png"))
        finally:
            driver.quit()
    driver = browser(320, 900)
    try:
        open_page(driver, "-w 8 4")
        sideways = driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth")
        check(sideways <= 0, f"at 320 px the page scrolls sideways by {sideways} px")
    finally:
        driver.quit()
    print(f"browser: readable at 320 px; screenshots in {SHOTS}")


def test_switched_off():
    driver = browser(arguments=["--blink-settings=scriptEnabled=false"])
    try:
        driver.get(PAGE.as_uri())
        text = driver.find_element(By.TAG_NAME, "body").text
        check("JavaScript and WebAssembly" in text, "with JavaScript off the page says why it is empty")
    finally:
        driver.quit()
    # As a browser without it, or with it turned off by policy, has it.
    driver = browser()
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                               {"source": "delete globalThis.WebAssembly;"})
        driver.get(PAGE.as_uri())
        try:
            WebDriverWait(driver, 10).until(lambda d: d.find_element(By.ID, "problem").is_displayed())
        except TimeoutException:
            pass
        check("WebAssembly" in driver.find_element(By.ID, "problem").text,
              "with WebAssembly off the page says so")
    finally:
        driver.quit()
    print("browser: a clear line with JavaScript or WebAssembly off")


def main():
    test_node()
    driver = browser()
    try:
        test_settings(driver)
        test_errors(driver)
        test_uniform(driver)
        test_word_file_and_qr(driver)
        test_nothing_leaves(driver)
        test_keyboard_and_clipboard(driver)
    finally:
        driver.quit()
    test_narrow_and_screenshots()
    test_switched_off()
    if failures:
        sys.exit(f"{len(failures)} failures")
    print("check-web: passed")


if __name__ == "__main__":
    main()
