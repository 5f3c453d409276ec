#!/usr/bin/env python3
# The web console in a real browser: headless Chromium logs in, sees a headless door's caller,
# hears the page and reads its reason, answers with F10, and chats to the caller's screen.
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


def run(args):
    args.parleybox = os.path.abspath(args.parleybox)
    workdir = tempfile.mkdtemp(prefix="parleybox-browser-")
    os.makedirs(args.artefacts, exist_ok=True)
    env = dict(os.environ, XDG_RUNTIME_DIR=workdir, XDG_CONFIG_HOME=os.path.join(workdir, "cfg"),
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
        check(found is not None and found.group(1).endswith(
            "#token=" + open(token_file).read().strip()),
              "the first start prints the login address once")
        check_refusals(base)
        check_non_loopback(args.parleybox, env, workdir)
        check_tls(args.parleybox, env, workdir)

        # What the page asks of WebAudio and of notifications is recorded where the test can read it.
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER})
        driver.get(found.group(1))
        # The list is drawn afresh with every change, so its row is looked up each time.
        row_text = lambda d: d.find_element(
            By.XPATH, "//table[@id='nodes']//tr[@data-node='1']").text
        wait.until(lambda d: "Grace Hopper" in row_text(d))
        check("#token" not in driver.current_url,
              "logged in, the page lists node 1 with its caller")
        cookies = {c["name"]: c for c in driver.get_cookies()}
        session = cookies.get("parleybox_session", {})
        check(session.get("httpOnly") and session.get("sameSite") == "Strict",
              "the session cookie is HttpOnly and SameSite=Strict")
        width, inner = driver.execute_script(
            "return [document.documentElement.scrollWidth, window.innerWidth]")
        check(inner == 390 and width <= inner, "the page fits a phone's width (%d px)" % width)

        response, body = request(base, "GET", "/api/nodes",
                                 {"Cookie": "parleybox_session=" + session["value"]})
        nodes = json.loads(body)["nodes"]
        check(response.status == 200 and nodes[0]["node"] == 1 and
              nodes[0]["caller"] == "Grace Hopper" and nodes[0]["state"] == "menu",
              "GET /api/nodes lists the node as JSON")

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
        driver.find_element(By.CSS_SELECTOR, "#chat button").click()
        door.wait_for("hello from the phone")
        check(True, "text typed in the page's field reaches the caller")
        wait.until(lambda d: "hello from the phone" in screen_text.get_attribute("textContent"))
        shot = os.path.join(args.artefacts, "web-console.png")
        driver.save_screenshot(shot)
        check(os.path.getsize(shot) > 0, "a screenshot of the console is kept: " + shot)

        driver.find_element(By.CSS_SELECTOR, "button[data-key='Escape']").click()
        deadline = time.time() + TIMEOUT
        while "[ Chat Mode ]" in door.screen.text() and time.time() < deadline:
            time.sleep(0.05)
        check("[ Chat Mode ]" not in door.screen.text(), "ESC from the page ends the chat")

        # A key typed on the screen itself: Home switches the status rows to the key legend.
        status = lambda d: "\n".join(d.find_element(By.ID, "screen-text")
                                      .get_attribute("textContent").split("\n")[23:25])
        before = status(driver)
        driver.find_element(By.ID, "screen").send_keys(Keys.HOME)
        wait.until(lambda d: status(d) != before)
        check(True, "a key typed on the page's screen reaches the door: " +
              status(driver).split("\n")[0].strip())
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
