#!/usr/bin/env python3
# The web console in a real browser: headless Chromium logs in, sees a headless door's caller,
# hears the page and reads its reason, answers with F10, chats to the caller's screen and hangs up;
# then, with a stand-in server, the page on phones and a desktop, a viewer, and a link that dies.
"""End-to-end test of parleybox --web, driven through python3-selenium and chromedriver.

Exit codes: 0 passed, 1 failed, 77 skipped (no chromium, chromedriver or selenium).
Set PARLEYBOX_CHROMIUM / PARLEYBOX_CHROMEDRIVER to use a browser that is not on PATH.
"""

import argparse
import http.client
import json
import os
import pty
import re
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import tty
import urllib.parse

try:
    from selenium import webdriver
    from selenium.common.exceptions import (NoSuchElementException, StaleElementReferenceException,
                                            TimeoutException)
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    webdriver = None

from console_stand_in import StandIn, node as stand_in_node, screen_rows

SKIP = 77
TIMEOUT = 20

# Put into every page before its own script: counts the tones it plays and keeps the
# notifications it shows.
RECORDER = """
window.parleyboxTest = {tones: 0, notifications: []};
if (window.AudioContext) {
  const create = AudioContext.prototype.createOscillator;
  AudioContext.prototype.createOscillator = function () {
    window.parleyboxTest.tones++;
    return create.apply(this, arguments);
  };
}
if (window.ServiceWorkerRegistration) {
  const show = ServiceWorkerRegistration.prototype.showNotification;
  ServiceWorkerRegistration.prototype.showNotification = function (title, options) {
    window.parleyboxTest.notifications.push(title + ' | ' + (options && options.body));
    return show.apply(this, arguments);
  };
}
navigator.vibrate = function () { window.parleyboxTest.vibrations++; return true; };
window.parleyboxTest.vibrations = 0;
if (window.Notification) {
  const Real = window.Notification;
  window.Notification = function (title, options) {
    window.parleyboxTest.notifications.push(title + ' | ' + (options && options.body));
    return new Real(title, options);
  };
  Object.defineProperty(window.Notification, 'permission', {get: () => Real.permission});
  window.Notification.requestPermission = Real.requestPermission.bind(Real);
}
"""


PAGE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "web",
                        "page")
F9 = "\x1b[20~"
# What the page must fit: phones upright and on their side, and a desktop.
SCREENS = [("390x844", 390, 844, 3, True), ("360x640", 360, 640, 2, True),
           ("landscape 844x390", 844, 390, 3, True), ("desktop 1280x800", 1280, 800, 1, False)]
# The glyphs of code page 437's control bytes 0x01-0x1F, then 0x7F's.
CONTROL_GLYPHS = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640" \
                 "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191" \
                 "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
DEL_GLYPH = "\u2302"
# Where each of the page's controls and its screen are, as [name, left, top, width, height].
PLACES = """
return Array.from(document.querySelectorAll('.controls button, #chat-text, #screen, #zoom, #back'))
  .map((e) => { const r = e.getBoundingClientRect();
                return [e.id || e.dataset.key, r.left, r.top, r.width, r.height]; });
"""


def glyph_table():
    """Every glyph of code page 437 but NUL's, and two characters it lacks, each with what the
    caller must be sent for it: itself where it is printable, '?' where it is a control's."""
    ascii_ = "".join(map(chr, range(0x20, 0x7F)))
    high = bytes(range(0x80, 0x100)).decode("cp437")
    typed = CONTROL_GLYPHS + ascii_ + DEL_GLYPH + high + "\u20ac\u015f"
    shown = "?" * len(CONTROL_GLYPHS) + ascii_ + "?" + high + "??"
    return typed, shown


def emulate(driver, width, height, ratio, mobile):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {
        "enabled": mobile, "maxTouchPoints": 5})


def settled_places(driver):
    """The places once the layout has stopped moving after a change of size."""
    last = None
    for _ in range(40):
        places = driver.execute_script(PLACES)
        if places == last:
            return places
        last = places
        time.sleep(0.1)
    return last


def skip(why):
    print("SKIPPED: " + why, flush=True)
    sys.exit(SKIP)


class CallerScreen:
    """The caller's 80 x 25 terminal, enough of ANSI for the door's screens (CP437 bytes)."""

    def __init__(self):
        self.rows = [[" "] * 80 for _ in range(25)]
        self.x = self.y = 0
        self.saved = (0, 0)
        self.pending = b""
        self.lock = threading.Lock()

    def feed(self, data):
        with self.lock:
            data = self.pending + data
            self.pending = b""
            i = 0
            while i < len(data):
                b = data[i]
                if b == 0x1B:
                    m = re.match(rb"\x1b\[([0-9;?]*)([@-~])", data[i:])
                    if not m:
                        if len(data) - i < 16:
                            self.pending = data[i:]
                            return
                        i += 1
                        continue
                    self.csi(m.group(1).decode(), chr(m.group(2)[0]))
                    i += m.end()
                    continue
                self.byte(b)
                i += 1

    def csi(self, params, final):
        nums = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []
        n = nums[0] if nums and nums[0] > 0 else 1
        if final in "Hf":
            self.y = min(max((nums[0] if nums and nums[0] else 1) - 1, 0), 24)
            self.x = min(max((nums[1] if len(nums) > 1 and nums[1] else 1) - 1, 0), 79)
        elif final == "J":
            if (nums[0] if nums else 0) == 2:
                self.rows = [[" "] * 80 for _ in range(25)]
            else:
                self.rows[self.y][self.x:] = [" "] * (80 - self.x)
                for r in range(self.y + 1, 25):
                    self.rows[r] = [" "] * 80
        elif final == "K":
            self.rows[self.y][self.x:] = [" "] * (80 - self.x)
        elif final == "A":
            self.y = max(self.y - n, 0)
        elif final == "B":
            self.y = min(self.y + n, 24)
        elif final == "C":
            self.x = min(self.x + n, 79)
        elif final == "D":
            self.x = max(self.x - n, 0)
        elif final == "s":
            self.saved = (self.x, self.y)
        elif final == "u":
            self.x, self.y = self.saved

    def line_feed(self):
        if self.y == 24:
            self.rows = self.rows[1:] + [[" "] * 80]
        else:
            self.y += 1

    def byte(self, b):
        if b == 0x0D:
            self.x = 0
        elif b == 0x0A:
            self.line_feed()
        elif b == 0x08:
            self.x = max(self.x - 1, 0)
        elif b == 0x0C:
            self.rows = [[" "] * 80 for _ in range(25)]
            self.x = self.y = 0
        elif b in (0x07, 0x00):
            pass
        else:
            if self.x >= 80:
                self.x = 0
                self.line_feed()
            self.rows[self.y][self.x] = bytes([b]).decode("cp437")
            self.x += 1

    def text(self):
        with self.lock:
            return "\n".join("".join(r) for r in self.rows)


class Door:
    """A headless door for one ANSI caller on a pty, its console offered in the test's directory."""

    def __init__(self, binary, workdir, env):
        quiet = bytes([27, 0, 0, 0, 60, 0, 1, 0, 0, 0]) + bytes(11)  # no tune, 60 minutes, open
        with open(os.path.join(workdir, "PrlyBox.Dat"), "wb") as f:
            f.write(quiet)
        with open(os.path.join(workdir, "door.cfg"), "w", newline="") as f:
            f.write("GAP\r\n" + workdir + "\r\nTest BBS\r\nTest Sysop\r\n0\r\n")
        lines = ["COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Grace Hopper",
                 "Springfield", "555-1234", "555-1234", "secret", "10", "10", "12/22/26", "3600",
                 "60", "GR", "23", "Y", "", "", "", "1", "0", "0", "0", "0", "", "", "",
                 "Grace Hopper"] + [""] * 18
        with open(os.path.join(workdir, "DOOR.SYS"), "w", newline="") as f:
            f.write("".join(line + "\r\n" for line in lines))
        self.master, slave = pty.openpty()
        tty.setraw(self.master)
        self.screen = CallerScreen()
        self.stderr = open(os.path.join(workdir, "door-stderr.txt"), "w")
        self.process = subprocess.Popen(
            [binary, "door.cfg", "--speaker=none", "--stdio"], cwd=workdir, env=env,
            stdin=slave, stdout=slave, stderr=self.stderr, start_new_session=True)
        os.close(slave)
        threading.Thread(target=self.pump, daemon=True).start()

    def pump(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.screen.feed(data)

    def types(self, text):
        os.write(self.master, text.encode("cp437"))

    def wait_for(self, text, fold=False):
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            shown = self.screen.text()
            if (text.upper() in shown.upper()) if fold else (text in shown):
                return
            time.sleep(0.05)
        raise AssertionError("the caller's screen never showed %r:\n%s" % (text, self.screen.text()))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        os.close(self.master)
        self.stderr.close()


def start_web(binary, env, args):
    """Starts parleybox --web and reads what it prints until it is listening."""
    process = subprocess.Popen([binary] + args, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    printed = []
    while True:
        line = process.stdout.readline()
        if not line:
            raise AssertionError("parleybox --web ended: " + "".join(printed) +
                                 process.stderr.read())
        printed.append(line)
        if line.startswith("ParleyBox web console on "):
            return process, "".join(printed), line.split(" on ", 1)[1].strip()


def stop_web(process):
    process.send_signal(signal.SIGTERM)
    code = process.wait(10)
    check(code == 0, "parleybox --web ends cleanly on SIGTERM (exit %s): %s" %
          (code, process.stderr.read()))


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print("ok - " + what, flush=True)


def request(base, method, path, headers=None, body=None, context=None):
    url = urllib.parse.urlsplit(base)
    if url.scheme == "https":
        conn = http.client.HTTPSConnection(url.hostname, url.port, timeout=TIMEOUT,
                                           context=context)
    else:
        conn = http.client.HTTPConnection(url.hostname, url.port, timeout=TIMEOUT)
    conn.request(method, path, body=body, headers=headers or {})
    response = conn.getresponse()
    data = response.read()
    conn.close()
    return response, data


def check_refusals(base):
    login, body = request(base, "GET", "/login")
    check(login.status == 200 and b'name="token"' in body, "the login page is served to anyone")
    root, _ = request(base, "GET", "/")
    check(root.status == 303 and root.getheader("Location") == "login",
          "the console's address leads to the login page")
    upgrade = {"Connection": "Upgrade", "Upgrade": "websocket", "Sec-WebSocket-Version": "13",
               "Sec-WebSocket-Key": "dGhlIHNhbXBsZSBub25jZQ==",
               "Origin": base.rstrip("/")}
    for path, headers in [("/api/nodes", {}), ("/console.js", {}), ("/console.css", {}),
                          ("/console.html", {}), ("/no-such-page", {}), ("/ws", upgrade),
                          ("/api/nodes", {"Cookie": "parleybox_session=guessed"})]:
        response, _ = request(base, "GET", path, headers)
        check(response.status == 401, "without the cookie %s %s is refused (%d)" %
              (path, "upgrade" if headers is upgrade else "", response.status))


def check_non_loopback(binary, env, workdir):
    process = subprocess.run(
        [binary, "--web=0.0.0.0:0", "--web-token-file=" + os.path.join(workdir, "token2")],
        env=env, capture_output=True, text=True, timeout=TIMEOUT)
    check(process.returncode == 2 and "TLS" in process.stderr and
          "web console on" not in process.stdout,
          "on 0.0.0.0 without TLS the server refuses to start")


def check_tls(binary, env, workdir):
    openssl = shutil.which("openssl")
    if openssl is None:
        print("ok - # SKIP TLS: no openssl program to make a certificate", flush=True)
        return
    cert, key = os.path.join(workdir, "cert.pem"), os.path.join(workdir, "key.pem")
    subprocess.run([openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=localhost", "-keyout", key, "-out", cert],
                   check=True, capture_output=True, timeout=60)
    token_file = os.path.join(workdir, "tls-token")
    process, _, base = start_web(binary, env, ["--web=127.0.0.1:0", "--web-token-file=" +
                                               token_file, "--web-cert=" + cert,
                                               "--web-key=" + key])
    try:
        check(base.startswith("https://"), "with a certificate the console is on https")
        token = open(token_file).read().strip()
        context = ssl.create_default_context(cafile=cert)
        context.check_hostname = False
        response, _ = request(base, "POST", "/login", {
            "Content-Type": "application/x-www-form-urlencoded"}, "token=" + token, context)
        cookie = response.getheader("Set-Cookie") or ""
        check(response.status == 303 and cookie.endswith("; Secure"),
              "under TLS the session cookie is Secure")
    finally:
        stop_web(process)


def browser(args, workdir):
    if webdriver is None:
        skip("python3-selenium is not installed")
    names = [os.environ.get("PARLEYBOX_CHROMIUM")] if os.environ.get("PARLEYBOX_CHROMIUM") \
        else ["chromium", "chromium-browser", "google-chrome"]
    chromium = next((p for p in map(shutil.which, names) if p), None)
    driver_path = shutil.which(os.environ.get("PARLEYBOX_CHROMEDRIVER") or "chromedriver")
    if not chromium or not driver_path:
        skip("chromium and chromedriver are needed (apt-get install chromium chromium-driver)")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + os.path.join(workdir, "chromium"),
                 "--autoplay-policy=no-user-gesture-required"]:
        options.add_argument(flag)
    # Chromium's sandbox cannot start as root; anyone else keeps it.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option(
        "prefs", {"profile.default_content_setting_values.notifications": 1})
    # A phone's screen: narrow, dense and touched.
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 3, "touch": True}})
    service = Service(driver_path, log_output=os.path.join(workdir, "chromedriver.log")) \
        if "log_output" in Service.__init__.__code__.co_varnames else \
        Service(driver_path, log_path=os.path.join(workdir, "chromedriver.log"))
    return webdriver.Chrome(service=service, options=options)


def text_of(driver, element_id):
    return driver.find_element(By.ID, element_id).get_attribute("textContent")


def check_layout(driver, wait, stand_in):
    """At every size the screen and the keys are seen together, the keys in one order and big
    enough for a thumb, and a page on another node moves none of them."""
    for name, width, height, ratio, mobile in SCREENS:
        emulate(driver, width, height, ratio, mobile)
        before = settled_places(driver)
        places = {p[0]: p[1:] for p in before}
        keys = [places[k] for k in ["F10", "Escape", "F6", "F7", "Home", "hang-up"]]
        screen = places["screen"]
        inner_w, inner_h, scroll_h = driver.execute_script(
            "return [innerWidth, innerHeight, document.documentElement.scrollHeight]")
        check(all(k[1] == keys[0][1] for k in keys) and
              all(a[0] < b[0] for a, b in zip(keys, keys[1:])),
              "%s: the keys lie in one row, in their order" % name)
        check(all(p[4] >= 48 for p in before if p[0] not in ("screen", "zoom", "back")),
              "%s: every key and the chat row are at least 48 px tall (least %.0f)" % (
                  name, min(p[4] for p in before if p[0] not in ("screen", "zoom", "back"))))
        check(scroll_h <= inner_h and screen[1] + screen[3] <= keys[0][1] and
              keys[0][1] + keys[0][3] <= inner_h and screen[0] >= 0 and
              screen[0] + screen[2] <= inner_w,
              "%s: the whole screen (%.0f x %.0f) and the keys fit in the window" % (
                  name, screen[2], screen[3]))
        stand_in.send({"nodes": [stand_in_node(1), stand_in_node(2, "paging", "Lost my keys")]})
        wait.until(lambda d: d.find_element(By.ID, "ring").is_displayed())
        after = settled_places(driver)
        check(after == before, "%s: the banner of node 2's page moves no button" % name)
        stand_in.send({"nodes": [stand_in_node(1), stand_in_node(2)]})
        wait.until(lambda d: not d.find_element(By.ID, "ring").is_displayed())


def check_zoom(driver, wait, stand_in):
    """Zoomed on a phone on its side, the rows in use fill the height: the lines around the
    cursor, or the chat's two panes."""
    emulate(driver, 844, 390, 3, True)
    rows = lambda d: round(d.execute_script(
        "const r = document.getElementById('screen').getBoundingClientRect();"
        "return r.height / (r.width / 80 * 2);"))
    height = lambda d: d.find_element(By.ID, "screen").rect["height"]
    settled_places(driver)
    whole = height(driver)
    check(rows(driver) == 25, "unzoomed, all 25 rows are shown")
    driver.find_element(By.ID, "zoom").click()
    wait.until(lambda d: 9 <= rows(d) <= 12)
    band = rows(driver)
    check(height(driver) / band > 1.5 * whole / 25,
          "zoomed, the %d rows around the cursor are drawn %.1f times as tall" % (
              band, height(driver) / band / (whole / 25)))
    stand_in.send({"nodes": [stand_in_node(1, "chatting"), stand_in_node(2)]})
    wait.until(lambda d: rows(d) == 21)
    check(True, "zoomed in a chat, its two panes are shown")
    driver.find_element(By.ID, "zoom").click()
    wait.until(lambda d: rows(d) == 25)
    check(True, "the zoom goes back with a second tap")
    stand_in.send({"nodes": [stand_in_node(1), stand_in_node(2)]})
    emulate(driver, 390, 844, 3, True)


def check_hang_up(driver, stand_in):
    """F9 hangs up only when the "Hang up?" it turns into is tapped too."""
    f9 = driver.find_element(By.ID, "hang-up")
    sent = len(stand_in.keys())
    f9.click()
    time.sleep(1)
    check(F9 not in stand_in.keys()[sent:] and f9.text == "Hang up?",
          "a first tap on F9 only asks: " + f9.text)
    time.sleep(2.5)
    check(F9 not in stand_in.keys()[sent:] and "Hang up?" not in f9.text,
          "unconfirmed, it goes back by itself and hangs nobody up")
    f9.click()
    time.sleep(0.5)
    f9.click()
    deadline = time.time() + TIMEOUT
    while F9 not in stand_in.keys()[sent:] and time.time() < deadline:
        time.sleep(0.05)
    check(stand_in.keys()[sent:] == [F9], "its confirmation sends F9, once")
    # A thumb held on it does as well, and lifting that thumb is not a first tap.
    x = f9.rect["x"] + f9.rect["width"] / 2
    y = f9.rect["y"] + f9.rect["height"] / 2
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    time.sleep(1.5)
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    time.sleep(0.5)
    check(stand_in.keys()[sent:] == [F9, F9] and f9.text == "F9 Hang up",
          "a press held on F9 hangs up, once, without asking again")


def check_composed_keys(driver, wait, stand_in):
    """In keys mode a phone keyboard that composes a word still sends each key as it comes, and
    its correction as Backspaces and keys."""
    driver.find_element(By.ID, "keys-mode").click()
    field = driver.find_element(By.ID, "chat-text")
    sent = len(stand_in.keys())
    typed = lambda: "".join(stand_in.keys()[sent:])
    for text in ["he", "hel"]:
        driver.execute_cdp_cmd("Input.imeSetComposition", {
            "text": text, "selectionStart": len(text), "selectionEnd": len(text)})
        wait.until(lambda d: typed() == text)
    check(True, "keys composed by a phone's keyboard go as they are typed")
    driver.execute_cdp_cmd("Input.imeSetComposition", {
        "text": "helo", "selectionStart": 4, "selectionEnd": 4})
    driver.execute_cdp_cmd("Input.insertText", {"text": "hello"})
    wait.until(lambda d: typed() == "helo\x7flo" and field.get_attribute("value") == "")
    check(True, "a corrected word goes as Backspace and the right key, and the field empties")
    driver.find_element(By.ID, "keys-mode").click()


def check_notification_failure(driver, wait, stand_in):
    """Where notifications throw (as new Notification() does on Android), the rest of the
    message is still taken, and the page still rings."""
    driver.execute_script("""
      const fail = function () { throw new TypeError('Illegal constructor'); };
      ServiceWorkerRegistration.prototype.showNotification = fail;
      window.Notification = fail;
      window.Notification.permission = 'granted';
      window.parleyboxTest.vibrations = 0;""")
    message = screen_rows(1, ["After the page on node 3"])
    message["nodes"] = [stand_in_node(1), stand_in_node(2), stand_in_node(3, "paging", "Help")]
    stand_in.send(message)
    wait.until(lambda d: "After the page on node 3" in text_of(d, "screen-text"))
    check(driver.find_element(By.ID, "ring").is_displayed(),
          "a notification that throws leaves the message whole: the screen and the banner")
    check(driver.execute_script("return window.parleyboxTest.vibrations") > 0,
          "the phone vibrates for the page")
    stand_in.send({"nodes": [stand_in_node(1), stand_in_node(2)]})


def check_viewer(driver, wait, stand_in):
    """A viewer's login shows the screen without keys, field or buttons, and sends no keys."""
    stand_in.role = "viewer"
    driver.get(stand_in.base + "?node=1")
    wait.until(lambda d: "view only" in text_of(d, "link"))
    stand_in.send(screen_rows(1, ["Watched"]))
    wait.until(lambda d: "Watched" in text_of(d, "screen-text"))
    hidden = [e.is_displayed() for e in driver.find_elements(
        By.CSS_SELECTOR, ".keys button, #chat-text, #enter, #send")]
    check(hidden and not any(hidden), "a viewer sees no keys, no text field and no buttons")
    sent = len(stand_in.keys())
    driver.find_element(By.ID, "screen").send_keys("x" + Keys.F9)
    time.sleep(0.5)
    check(stand_in.keys()[sent:] == [], "a viewer's typing sends no keys")
    stand_in.send({"error": "read-only"})
    wait.until(lambda d: d.find_element(By.ID, "note").is_displayed())
    check(True, "a refused key is explained: " + text_of(driver, "note"))
    stand_in.role = "sysop"


def check_dead_link(driver, wait, stand_in):
    """A server that stops answering is noticed within 30 s, and the page comes back to it."""
    driver.get(stand_in.base + "?node=1")
    wait.until(lambda d: text_of(d, "link") == "connected")
    pings = stand_in.heard.count("p")
    stand_in.send({"ping": 1})
    wait.until(lambda d: stand_in.heard.count("p") > pings)
    check(True, "the server's ping is answered at once")
    sockets = stand_in.connections()
    stand_in.frozen = True
    stopped = time.time()
    WebDriverWait(driver, 40).until(lambda d: "reconnecting" in text_of(d, "link"))
    took = time.time() - stopped
    check(took <= 30, "a server that stops answering shows \"reconnecting\" after %.1f s" % took)
    stand_in.frozen = False
    wait.until(lambda d: text_of(d, "link") == "connected" and stand_in.connections() > sockets)
    check(True, "the page connects again once the server answers")
    sockets = stand_in.connections()
    driver.execute_script("window.dispatchEvent(new Event('online'))")
    wait.until(lambda d: stand_in.connections() > sockets)
    check(True, "back on line, it connects again at once")


def check_login_address(driver, wait, stand_in):
    """A login address opened over the login page logs in: a one-time code goes as `code`."""
    driver.get(stand_in.base + "login")
    driver.execute_script("location.hash = '#code=ab12cd34'")
    wait.until(lambda d: stand_in.logins)
    fields = urllib.parse.parse_qs(stand_in.logins[0], keep_blank_values=True)
    check(fields.get("code") == ["ab12cd34"] and "token" not in fields,
          "the login page sends a code from its address as the form's code: %s" %
          stand_in.logins[0])
    check("ab12cd34" not in driver.current_url, "and takes it out of the address bar")


def check_page_alone(driver, wait):
    """What the page does on cue from a stand-in for its server."""
    stand_in = StandIn(PAGE_DIR)
    try:
        stand_in.welcome = [{"nodes": [stand_in_node(1), stand_in_node(2)]}]
        driver.get(stand_in.base + "?node=1")
        wait.until(lambda d: "o1" in stand_in.heard)
        stand_in.send(screen_rows(1, ["Main menu", "", "[C] Page the sysop"]))
        wait.until(lambda d: "Main menu" in text_of(d, "screen-text"))
        check_layout(driver, wait, stand_in)
        check_zoom(driver, wait, stand_in)
        check_hang_up(driver, stand_in)
        check_composed_keys(driver, wait, stand_in)
        check_notification_failure(driver, wait, stand_in)
        check_viewer(driver, wait, stand_in)
        check_login_address(driver, wait, stand_in)
        check_dead_link(driver, wait, stand_in)
    finally:
        stand_in.stop()


def run(args):
    args.parleybox = os.path.abspath(args.parleybox)
    workdir = tempfile.mkdtemp(prefix="parleybox-browser-")
    os.makedirs(args.artefacts, exist_ok=True)
    env = dict(os.environ, XDG_RUNTIME_DIR=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "cfg"),
               XDG_STATE_HOME=os.path.join(workdir, "state"),
               TERM="xterm-256color")
    door = web = driver = None
    started = time.time()
    try:
        driver = browser(args, workdir)
        wait = WebDriverWait(driver, TIMEOUT, ignored_exceptions=[NoSuchElementException,
                                                                 StaleElementReferenceException])

        door = Door(args.parleybox, workdir, env)
        door.wait_for("PAUSE", fold=True)
        door.types("\r")
        door.wait_for("Quit to")

        # The doors' directory as --runtime-dir names it: the one the door found by itself.
        web, printed, base = start_web(args.parleybox, env, [
            "--web=127.0.0.1:0", "--runtime-dir=" + os.path.join(workdir, "parleybox")])
        token_file = os.path.join(workdir, "cfg", "parleybox", "web-token")
        check(oct(os.stat(token_file).st_mode & 0o777) == "0o600",
              "the token file is made with mode 0600")
        found = re.search(r"Log in at (\S+)", printed)
        token = open(token_file).read().strip()
        check(found is not None and "#code=" in found.group(1) and token not in printed,
              "the first start prints a one-time login address, never the token")
        check_refusals(base)
        check_non_loopback(args.parleybox, env, workdir)
        check_tls(args.parleybox, env, workdir)

        # What the page asks of WebAudio and of notifications is recorded where the test can read it.
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER})
        # The login address, opened over a login page that is open already.
        driver.get(base + "login")
        driver.execute_script("location.hash = arguments[0]", found.group(1).split("#", 1)[1])
        # The list is drawn afresh with every change, so its row is looked up each time.
        row_text = lambda d: d.find_element(
            By.XPATH, "//table[@id='nodes']//tr[@data-node='1']").text
        wait.until(lambda d: "Grace Hopper" in row_text(d))
        check("#" not in driver.current_url and
              not driver.find_element(By.ID, "console").is_displayed(),
              "logged in, the page lists node 1 with its caller, and only the list")
        cookies = {c["name"]: c for c in driver.get_cookies()}
        session = cookies.get("parleybox_session", {})
        check(session.get("httpOnly") and session.get("sameSite") == "Strict",
              "the session cookie is HttpOnly and SameSite=Strict")
        width, inner = driver.execute_script(
            "return [document.documentElement.scrollWidth, window.innerWidth]")
        check(inner == 390 and width <= inner, "the page fits a phone's width (%d px)" % width)

        scope = driver.execute_async_script(
            "const done = arguments[0]; navigator.serviceWorker.ready.then((r) => done(r.scope));")
        response, body = request(base, "GET", "/console-worker.js",
                                 {"Cookie": "parleybox_session=" + session["value"]})
        check(scope == base and response.status == 200 and
              response.getheader("Content-Type").startswith("text/javascript") and
              b"notificationclick" in body,
              "the page's service worker is served and runs for the console (%s)" % scope)
        response, body = request(base, "GET", "/api/nodes",
                                 {"Cookie": "parleybox_session=" + session["value"]})
        nodes = json.loads(body)["nodes"]
        check(response.status == 200 and nodes[0]["node"] == 1 and
              nodes[0]["caller"] == "Grace Hopper" and nodes[0]["state"] == "menu",
              "GET /api/nodes lists the node as JSON")

        # From here the door's socket takes no new connection: the page, its answer and the chat
        # reach the page over the one link the web console holds.
        socket_path = os.path.join(workdir, "parleybox", "node1.sock")
        os.rename(socket_path, socket_path + ".aside")
        door.types("C")
        door.wait_for("[*>>")
        door.types("Printer on fire\r")
        door.wait_for("Press a Key!")
        ring = driver.find_element(By.ID, "ring")
        wait.until(lambda d: ring.is_displayed() and "Printer on fire" in ring.text)
        check("Grace Hopper" in ring.text, "the page rings and shows the reason: " +
              driver.find_element(By.ID, "ring-text").text)
        rung = driver.execute_script("return window.parleyboxTest")
        check(rung["tones"] > 0, "the ring is played through WebAudio (%d tones)" % rung["tones"])
        check("Page on node 1 | Grace Hopper: Printer on fire" in rung["notifications"],
              "a browser notification tells of the page: %s" % rung["notifications"])
        response, body = request(base, "GET", "/api/nodes",
                                 {"Cookie": "parleybox_session=" + session["value"]})
        node = json.loads(body)["nodes"][0]
        check(node["state"] == "paging" and node["reason"] == "Printer on fire" and
              isinstance(node["pagingSeconds"], int), "the node list says why it pages")

        driver.find_element(By.ID, "ring-answer").click()
        screen_text = driver.find_element(By.ID, "screen-text")
        wait.until(lambda d: "Printer on fire" in screen_text.get_attribute("textContent"))
        shown = screen_text.get_attribute("textContent")
        check("Grace Hopper" in shown, "the node's local screen is drawn, status line too")

        driver.find_element(By.CSS_SELECTOR, "button[data-key='F10']").click()
        door.wait_for("[ Chat Mode ]")
        check(True, "F10 from the page starts the chat on the caller's screen")
        wait.until(lambda d: "chatting" in d.find_element(By.ID, "title").text)
        check(True, "the page shows the node chatting, its page answered")

        field = driver.find_element(By.ID, "chat-text")
        field.send_keys("hello from the phone")
        driver.find_element(By.ID, "send").click()
        door.wait_for("hello from the phone")
        check(True, "text typed in the page's field reaches the caller")
        wait.until(lambda d: "hello from the phone" in screen_text.get_attribute("textContent"))
        shot = os.path.join(args.artefacts, "web-console.png")
        driver.save_screenshot(shot)
        check(os.path.getsize(shot) > 0, "a screenshot of the console is kept: " + shot)
        # Every glyph the screen can show, typed: none may reach the caller as a control.
        typed, shown = glyph_table()
        for at in range(0, len(typed), 30):
            field.send_keys(typed[at:at + 30])
            driver.find_element(By.ID, "send").click()
            try:
                door.wait_for(shown[at:at + 30])
            except AssertionError:
                raise AssertionError("typed %r, the caller was to see %r:\n%s" % (
                    typed[at:at + 30], shown[at:at + 30], door.screen.text()))
        check(True, "each of the %d glyphs typed reaches the caller as itself or '?'" %
              len(typed))
        # Keys mode: each character goes as it is typed; Enter alone is a key too.
        driver.find_element(By.ID, "keys-mode").click()
        field.send_keys("kq")
        door.wait_for("kq")
        driver.find_element(By.ID, "enter").click()
        field.send_keys("zr")
        next_row = lambda: any(a.rstrip().endswith("kq") and b.startswith("zr") for a, b in zip(
            door.screen.text().split("\n"), door.screen.text().split("\n")[1:]))
        deadline = time.time() + TIMEOUT
        while not next_row() and time.time() < deadline:
            time.sleep(0.05)
        check(next_row() and field.get_attribute("value") == "",
              "in keys mode each typed key goes at once, and the Enter button is a bare Enter")
        driver.find_element(By.ID, "keys-mode").click()

        driver.find_element(By.CSS_SELECTOR, "button[data-key='Escape']").click()
        deadline = time.time() + TIMEOUT
        while "[ Chat Mode ]" in door.screen.text() and time.time() < deadline:
            time.sleep(0.05)
        check("[ Chat Mode ]" not in door.screen.text(), "ESC from the page ends the chat")
        # The page was answered: back at its prompt the node pages no more.
        wait.until(lambda d: "chatting" not in d.find_element(By.ID, "title").text)
        response, body = request(base, "GET", "/api/nodes",
                                 {"Cookie": "parleybox_session=" + session["value"]})
        node = json.loads(body)["nodes"][0]
        check(node["state"] == "menu" and "paging" not in text_of(driver, "title"),
              "after the chat the answered page is over: %s" % node["state"])
        os.rename(socket_path + ".aside", socket_path)

        # A key typed on the screen itself: Home switches the status rows to the key legend.
        status = lambda d: "\n".join(d.find_element(By.ID, "screen-text")
                                      .get_attribute("textContent").split("\n")[23:25])
        before = status(driver)
        driver.find_element(By.ID, "screen").send_keys(Keys.HOME)
        wait.until(lambda d: status(d) != before)
        check("ALT" not in status(driver).upper(),
              "a key typed on the page's screen reaches the door, and the legend offers no "
              "Alt+D: " + status(driver).split("\n")[0].strip())
        driver.find_element(By.CSS_SELECTOR, "button[data-key='Home']").click()
        # Its minutes may have moved on meanwhile: the caller's name is back.
        try:
            wait.until(lambda d: "Grace Hopper" in status(d))
        except TimeoutException:
            raise AssertionError("the status rows stayed: %s\n-- the page's screen:\n%s\n"
                                 "-- the caller's:\n%s" % (
                                     status(driver), driver.find_element(By.ID, "screen-text")
                                     .get_attribute("textContent"), door.screen.text()))
        check(True, "the Home button switches it back")

        # The address a notify program links to opens the node's screen at once.
        driver.get(base + "?node=1")
        wait.until(lambda d: d.find_element(By.ID, "console").is_displayed() and "Grace Hopper" in
                   d.find_element(By.ID, "screen-text").get_attribute("textContent"))
        check(True, "the node's own address opens its screen")

        # F9 asks first; confirmed, it hangs up, and the page says that the call has ended.
        hang_up = driver.find_element(By.ID, "hang-up")
        hang_up.click()
        time.sleep(1)
        check(door.process.poll() is None, "one tap on F9 hangs nobody up")
        hang_up.click()
        door.process.wait(TIMEOUT)
        wait.until(lambda d: d.find_element(By.ID, "ended").is_displayed())
        keys = driver.find_elements(By.CSS_SELECTOR, ".controls button, #chat-text")
        check("has ended" in text_of(driver, "ended") and not any(k.is_enabled() for k in keys),
              "its confirmation ends the call; the page says so and its keys are off")

        check_page_alone(driver, wait)

        stop_web(web)
        web = None
        print("browser test took %.1f s" % (time.time() - started), flush=True)
        return 0
    except Exception as failure:  # selenium's time-outs too: each leaves its screenshot
        print("FAILED: %s: %s" % (type(failure).__name__, failure), flush=True)
        if driver is not None:
            driver.save_screenshot(os.path.join(args.artefacts, "web-console-failure.png"))
        for name in ["door-stderr.txt"]:
            path = os.path.join(workdir, name)
            if os.path.exists(path):
                print("== " + name + "\n" + open(path).read())
        return 1
    finally:
        if driver is not None:
            driver.quit()
        if web is not None:
            web.kill()
            web.wait()
        if door is not None:
            door.stop()
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--parleybox", required=True)
    parser.add_argument("--artefacts", required=True)
    sys.exit(run(parser.parse_args()))


if __name__ == "__main__":
    main()
