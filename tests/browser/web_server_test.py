#!/usr/bin/env python3
# The web console's server from outside, with Python's standard library only: the connection
# limits, the login's limits and checks, one-time codes, sessions across a restart, a stop while
# it starts, the viewer's login, the ping, and TLS.
"""End-to-end test of parleybox --web's server, without a browser."""

import argparse
import base64
import http.client
import os
import re
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time

TIMEOUT = 20


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print("ok - " + what, flush=True)


def wait_until(condition, what, limit=TIMEOUT):
    deadline = time.time() + limit
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    raise AssertionError("never: " + what)


class Web:
    """parleybox --web in the test's own directories, on a port of its own."""

    def __init__(self, binary, workdir, args=(), port=0, env=None):
        self.binary, self.workdir = binary, workdir
        self.env = env or dict(os.environ, XDG_RUNTIME_DIR=os.path.join(workdir, "run"),
                               XDG_CONFIG_HOME=os.path.join(workdir, "cfg"),
                               XDG_STATE_HOME=os.path.join(workdir, "state"))
        self.token_file = os.path.join(workdir, "cfg", "parleybox", "web-token")
        self.stderr = open(os.path.join(workdir, "web-stderr.txt"), "a")
        self.process = subprocess.Popen(
            [binary, "--web=127.0.0.1:%d" % port, "--runtime-dir=" +
             os.path.join(workdir, "run")] + list(args),
            env=self.env, stdout=subprocess.PIPE, stderr=self.stderr, text=True)
        self.printed = ""
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise AssertionError("parleybox --web ended: " + self.printed)
            self.printed += line
            if line.startswith("ParleyBox web console on "):
                self.base = line.split(" on ", 1)[1].strip()
                break
        self.port = int(re.search(r":(\d+)/", self.base).group(1))
        self.scheme = "https" if self.base.startswith("https") else "http"
        self.context = None

    def token(self):
        with open(self.token_file) as f:
            return f.read().strip()

    def connection(self, source="127.0.0.1"):
        if self.scheme == "https":
            return http.client.HTTPSConnection("127.0.0.1", self.port, timeout=TIMEOUT,
                                               context=self.context, source_address=(source, 0))
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=TIMEOUT,
                                          source_address=(source, 0))

    def request(self, method, path, headers=None, body=None, source="127.0.0.1"):
        conn = self.connection(source)
        headers = dict(headers or {})
        if method == "POST":
            headers.setdefault("Origin", "%s://127.0.0.1:%d" % (self.scheme, self.port))
            headers.setdefault("Content-Type", "application/x-www-form-urlencoded")
        conn.request(method, path, body=body, headers=headers)
        response = conn.getresponse()
        data = response.read()
        conn.close()
        return response, data

    def log_in(self, field="token", value=None, source="127.0.0.1"):
        """The status and the session cookie ("name=value") of a POST /login."""
        value = self.token() if value is None else value
        response, _ = self.request("POST", "/login", body=field + "=" + value, source=source)
        cookie = (response.getheader("Set-Cookie") or "").split(";")[0]
        return response.status, cookie

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.stderr.close()
        if self.process.returncode != 0:
            # A sanitizer's report ends the run with another code.
            with open(self.stderr.name) as f:
                raise AssertionError("parleybox --web ended with %s:\n%s" %
                                     (self.process.returncode, f.read()))
        return self.process.returncode


class PageSocket:
    """The page's WebSocket, as small as a test needs it: text messages both ways."""

    def __init__(self, web, cookie, origin=None):
        self.sock = socket.create_connection(("127.0.0.1", web.port), timeout=TIMEOUT)
        if web.scheme == "https":
            self.sock = web.context.wrap_socket(self.sock, server_hostname="localhost")
        key = base64.b64encode(os.urandom(16)).decode()
        origin = origin or "%s://127.0.0.1:%d" % (web.scheme, web.port)
        self.sock.sendall(("GET /ws HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\nOrigin: %s\r\nCookie: %s\r\n\r\n" %
                           (web.port, key, origin, cookie)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                break
            head += chunk
        self.status = int(head.split(b" ")[1]) if head else 0
        self.buffer = b""

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        size = len(data)
        header = bytes([0x81]) + (bytes([0x80 | size]) if size < 126 else
                                  bytes([0x80 | 126]) + struct.pack(">H", size))
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("the server closed the socket")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def receive(self):
        """The next text message; EOFError once the server has closed the socket."""
        while True:
            first, second = self._read(2)
            size = second & 0x7F
            if size == 126:
                size = struct.unpack(">H", self._read(2))[0]
            elif size == 127:
                size = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(size)
            opcode = first & 0x0F
            if opcode == 8:
                raise EOFError("the server closed the socket")
            if opcode == 1:
                return payload.decode()

    def closed_within(self, seconds):
        """Whether the server closes the socket within the time, whatever it sends before."""
        self.sock.settimeout(seconds)
        try:
            while True:
                self.receive()
        except (EOFError, ConnectionError, ssl.SSLError):
            return True
        except socket.timeout:
            return False
        finally:
            self.sock.settimeout(TIMEOUT)

    def close(self):
        self.sock.close()


def hold_idle(port, count, sources):
    """count connections that send nothing, spread over the source addresses."""
    held = []
    for i in range(count):
        s = socket.socket()
        s.bind((sources[i % len(sources)], 0))
        s.connect(("127.0.0.1", port))
        held.append(s)
    return held


def closed_count(held):
    """How many of the held connections the server has closed."""
    closed = 0
    for s in held:
        s.settimeout(0.05)
        try:
            closed += s.recv(1) == b""
        except socket.timeout:
            pass
        except ConnectionError:
            closed += 1
    return closed


def closed_when_settled(held, expected, seconds=10):
    """How many of held the server has closed, looked at until expected or a deadline: a loaded
    machine may take longer than a moment to close them."""
    deadline = time.time() + seconds
    closed = closed_count(held)
    while closed < expected and time.time() < deadline:
        time.sleep(0.1)
        closed = closed_count(held)
    return closed


def timed_login(web):
    started = time.time()
    status, cookie = web.log_in()
    return status, cookie, time.time() - started


def check_idle_connections(binary, workdir, cert=None):
    args = ["--web-cert=" + cert[0], "--web-key=" + cert[1]] if cert else []
    web = Web(binary, workdir, args)
    if cert:
        web.context = ssl.create_default_context(cafile=cert[0])
        web.context.check_hostname = False
    kind = "TLS " if cert else ""
    try:
        for sources in (["127.0.0.1"], ["127.0.0.%d" % n for n in range(2, 10)]):
            held = hold_idle(web.port, 64, sources)
            time.sleep(0.3)
            if len(sources) == 1:
                check(closed_when_settled(held, 64 - 8) == 64 - 8,
                      "%sone address holds no more than 8 idle connections" % kind)
            status, cookie, took = timed_login(web)
            # Held up by the idle connections, a login would wait for their 5 s request timeout.
            check(status == 303 and cookie and took < 4.0,
                  "%swith 64 idle connections from %s the sysop logs in at once (%.2f s)" %
                  (kind, "the sysop's own address" if len(sources) == 1 else "8 other addresses",
                   took))
            for s in held:
                s.close()
        held = hold_idle(web.port, 4, ["127.0.0.2"])
        for s in held:
            s.settimeout(TIMEOUT)
        started = time.time()
        ended = all(s.recv(1) == b"" for s in held)
        check(ended and time.time() - started < 10,
              "%sa connection that sends no request is closed after its deadline" % kind)
        for s in held:
            s.close()
    finally:
        web.stop()


def api_status(web, cookie):
    response, _ = web.request("GET", "/api/nodes", {"Cookie": cookie})
    return response.status


def check_full(binary, workdir):
    started = subprocess.run([binary, "--web=127.0.0.1:0", "--web-max-connections=3"],
                             capture_output=True, text=True, timeout=TIMEOUT)
    check(started.returncode == 2 and "--web-max-connections" in started.stderr,
          "--web-max-connections takes 4 at least")
    web = Web(binary, workdir, ["--web-max-connections=4"])
    try:
        pages = []
        for _ in range(4):
            _, cookie = web.log_in()
            pages.append(PageSocket(web, cookie))
            pages[-1].receive()
        response, body = web.request("GET", "/login")
        check(response.status == 503 and b"busy" in body,
              "with every slot held by a logged-in page a new connection gets 503: %r" % body)
        pages.pop().close()
        time.sleep(0.2)
        # The server sees the close when it next serves that connection: on a loaded machine,
        # a moment later.
        deadline = time.time() + 10
        status = web.log_in()[0]
        while status == 503 and time.time() < deadline:
            time.sleep(0.1)
            status = web.log_in()[0]
        check(status == 303, "a slot given back serves a login again")
        for page in pages:
            page.close()
    finally:
        web.stop()


def check_logins(binary, workdir):
    web = Web(binary, workdir)
    try:
        for _ in range(6):
            web.log_in(value="not-the-token")
        status, _ = web.log_in(value="still-not-it")
        check(status == 429, "past five wrong tokens in a minute a wrong one is answered 429")
        status, cookie = web.log_in()
        check(status == 303 and cookie, "after 6 wrong tokens in a minute the right token logs in")

        socket_ = PageSocket(web, cookie)
        check(socket_.status == 101, "the session opens the page's WebSocket")
        for origin, site in [("https://evil.example", None), (None, "cross-site"),
                             ("null", None)]:
            headers = {"Cookie": cookie}
            if origin:
                headers["Origin"] = origin
            if site:
                headers["Origin"] = ""
                headers["Sec-Fetch-Site"] = site
            conn = web.connection()
            conn.putrequest("POST", "/logout", skip_accept_encoding=True)
            for name, value in headers.items():
                if value:
                    conn.putheader(name, value)
            conn.putheader("Content-Length", "0")
            conn.endheaders()
            response = conn.getresponse()
            response.read()
            conn.close()
            check(response.status == 403 and api_status(web, cookie) == 200,
                  "a cross-site POST to /logout (%s) is refused and the session lives on" %
                  (origin or "Sec-Fetch-Site: " + site))
        for origin in ["https://evil.example", "null"]:
            response, _ = web.request("POST", "/login", {"Origin": origin},
                                      "token=" + web.token())
            check(response.status == 403 and not response.getheader("Set-Cookie"),
                  "a cross-site POST to /login (%s) is refused, right token or not" % origin)

        response, _ = web.request("POST", "/logout", {"Cookie": cookie})
        check(response.status == 303, "the console's own page logs out")
        check(socket_.closed_within(2), "a logged-out session's WebSocket closes at once")
        check(api_status(web, cookie) == 401, "a logged-out session is over")
    finally:
        web.stop()


def check_trusted_proxy(binary, workdir):
    web = Web(binary, workdir, ["--web-trusted-proxy=127.0.0.1",
                                "--web-url=https://bbs.example.org/parleybox"])
    try:
        check((code_of(web.printed) or "").startswith(
            "https://bbs.example.org/parleybox/login#code="),
              "behind the proxy the login address is the public one: " + code_of(web.printed))
        def through_proxy(client, value, proto="http"):
            response, _ = web.request("POST", "/login", {"X-Forwarded-For": "10.6.6.6, " + client,
                                                         "X-Forwarded-Proto": proto},
                                      "token=" + value)
            return response
        held = hold_idle(web.port, 20, ["127.0.0.1"])
        time.sleep(0.3)
        check(closed_count(held) == 0, "the trusted proxy may hold more than 8 connections")
        for s in held:
            s.close()
        for _ in range(7):
            last = through_proxy("203.0.113.5", "wrong")
        check(last.status == 429, "behind the proxy a client's wrong tokens are limited")
        check(through_proxy("203.0.113.6", "wrong").status == 403,
              "behind the proxy another client is not limited with it")
        secure = through_proxy("203.0.113.6", web.token(), "https")
        plain = through_proxy("203.0.113.6", web.token())
        check(secure.getheader("Set-Cookie").endswith("; Secure") and
              "Secure" not in plain.getheader("Set-Cookie"),
              "X-Forwarded-Proto: https from the proxy gives a Secure cookie")
    finally:
        web.stop()
    # From a peer that is not the trusted proxy the headers change nothing.
    web = Web(binary, workdir, ["--web-trusted-proxy=127.0.0.2"])
    try:
        response, _ = web.request("POST", "/login", {"X-Forwarded-Proto": "https"},
                                  "token=" + web.token())
        check("Secure" not in response.getheader("Set-Cookie"),
              "X-Forwarded-Proto from anyone else is ignored")
    finally:
        web.stop()


def code_of(printed):
    found = re.search(r"Log in at (\S+)", printed)
    return found and found.group(1)


def check_login_codes(binary, workdir):
    web = Web(binary, workdir)
    try:
        address = code_of(web.printed)
        check(address and address.startswith(web.base + "login#code=") and
              web.token() not in web.printed,
              "the first start prints a login address with a one-time code, not the token")
        code = address.split("#code=", 1)[1]
        check(web.log_in("code", code)[0] == 303, "the one-time code logs a browser in")
        check(web.log_in("code", code)[0] == 403, "the same code again is answered 403")
        asked = subprocess.run([binary, "--web-login", "--runtime-dir=" +
                                os.path.join(workdir, "run")], env=web.env,
                               capture_output=True, text=True, timeout=TIMEOUT)
        fresh = code_of(asked.stdout)
        check(asked.returncode == 0 and fresh and fresh != address and
              fresh.startswith(web.base + "login#code="),
              "parleybox --web-login prints a fresh address: " + asked.stdout.strip())
        fresh_code = fresh.split("#code=", 1)[1]
        check(web.log_in("code", fresh_code)[0] == 303 and
              web.log_in("code", fresh_code)[0] == 403, "the fresh code works once")
        second = Web(binary, workdir)
        second.stop()
        with open(os.path.join(workdir, "web-stderr.txt")) as f:
            said = f.read()
        check("another web console answers --web-login" in said and
              os.path.exists(os.path.join(workdir, "run", "web-login.sock")),
              "a second console leaves the first one's login socket alone, and says so")
    finally:
        web.stop()
    check(not os.path.exists(os.path.join(workdir, "run", "web-login.sock")),
          "the console takes its login socket away when it ends")
    asked = subprocess.run([binary, "--web-login", "--runtime-dir=" +
                            os.path.join(workdir, "run")], env=web.env,
                           capture_output=True, text=True, timeout=TIMEOUT)
    check(asked.returncode == 1 and "is parleybox --web running?" in asked.stderr,
          "without a running console --web-login says so")
    web = Web(binary, workdir)
    try:
        check(code_of(web.printed) is None and "parleybox --web-login" in web.printed,
              "a later start, not on a terminal, prints no live code but the way to get one")
    finally:
        web.stop()


def check_restart(binary, workdir):
    web = Web(binary, workdir)
    try:
        status, cookie = web.log_in()
        status, ended = web.log_in()
        web.request("POST", "/logout", {"Cookie": ended})
    finally:
        web.stop()
    sessions = os.path.join(workdir, "state", "parleybox", "web-sessions")
    mode = os.stat(sessions).st_mode & 0o777
    with open(sessions) as f:
        kept = f.read()
    check(mode == 0o600 and cookie.split("=", 1)[1] not in kept and len(kept.splitlines()) == 1,
          "the sessions file is private, holds hashes only, and no logged-out session")
    web = Web(binary, workdir)
    try:
        check(api_status(web, cookie) == 200, "after a server restart the cookie still works")
        check(api_status(web, ended) == 401, "after a restart a logged-out session stays out")
    finally:
        web.stop()


def check_viewer(binary, workdir):
    viewer_file = os.path.join(workdir, "cfg", "viewer-token")
    web = Web(binary, workdir, ["--web-viewer-token-file=" + viewer_file])
    try:
        check(oct(os.stat(viewer_file).st_mode & 0o777) == "0o600",
              "the viewer's token file is made as the sysop's is")
        with open(viewer_file) as f:
            viewer_token = f.read().strip()
        for token, role in [(viewer_token, "viewer"), (web.token(), "sysop")]:
            status, cookie = web.log_in(value=token)
            page = PageSocket(web, cookie)
            first = page.receive()
            check(first == '{"role":"%s"}' % role,
                  "a %s's WebSocket says so first: %s" % (role, first))
            page.send("o1")
            page.send("kx")
            page.send("p")
            answers = []
            while '{"pong":1}' not in answers:
                answers.append(page.receive())
            refused = '{"error":"read-only"}' in answers
            check(refused == (role == "viewer"),
                  "a %s session's key messages are %s" %
                  (role, "refused" if role == "viewer" else "taken"))
            page.close()
    finally:
        web.stop()


def check_ping(binary, workdir):
    web = Web(binary, workdir)
    try:
        _, cookie = web.log_in()
        page = PageSocket(web, cookie)
        page.send("p")
        started = time.time()
        got = []
        while '{"pong":1}' not in got:
            got.append(page.receive())
        check(True, "the page's p is answered with a pong")
        page.sock.settimeout(25)
        while '{"ping":1}' not in got:
            got.append(page.receive())
        took = time.time() - started
        check(12 <= took <= 25, "the server pings an open page every 15 s (%.1f s)" % took)
        check(page.closed_within(45 - took) and time.time() - started >= 29,
              "a page that sends nothing for 30 s is closed (%.1f s)" % (time.time() - started))
    finally:
        web.stop()


def check_stop_while_starting(binary, workdir):
    """A stop that comes while the console is still saying where it listens ends it cleanly."""
    env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(workdir, "run"),
               XDG_CONFIG_HOME=os.path.join(workdir, "cfg"),
               XDG_STATE_HOME=os.path.join(workdir, "state"))
    # Standard output a full pipe: the console's first line holds it there, listening already.
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, b"x" * 4096)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    stderr = open(os.path.join(workdir, "web-stderr.txt"), "w")
    process = subprocess.Popen(
        [binary, "--web=127.0.0.1:0", "--runtime-dir=" + os.path.join(workdir, "run")],
        env=env, stdout=write_end, stderr=stderr)
    os.close(write_end)
    try:
        wait_until(lambda: os.path.exists(os.path.join(workdir, "run", "web-login.sock")),
                   "the console listens for --web-login")
        process.send_signal(signal.SIGTERM)
        with os.fdopen(read_end, "rb") as pipe:
            printed = pipe.read()
        code = process.wait(TIMEOUT)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        stderr.close()
    check(code == 0 and b"ParleyBox web console on" in printed,
          "SIGTERM while the first lines wait to be read ends the console cleanly (exit %s)" % code)


def check_tls(binary, workdir):
    cert, key = make_certificate(workdir, rsa=True)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(workdir, "cfg"),
               XDG_STATE_HOME=os.path.join(workdir, "state"))
    os.chmod(key, 0o644)
    started = subprocess.run([binary, "--web=127.0.0.1:0", "--web-cert=" + cert, "--web-key=" + key,
                              "--runtime-dir=" + os.path.join(workdir, "run")], env=env,
                             capture_output=True, text=True, timeout=TIMEOUT)
    check(started.returncode == 1 and "others may read the TLS key" in started.stderr,
          "a key file that others may read is refused: " + started.stderr.strip())
    os.chmod(key, 0o640)
    web = Web(binary, workdir, ["--web-cert=" + cert, "--web-key=" + key])
    try:
        def handshake(ciphers):
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
            context.check_hostname = False
            context.verify_mode = ssl.CERT_NONE
            context.maximum_version = ssl.TLSVersion.TLSv1_2
            context.set_ciphers(ciphers + ":@SECLEVEL=0")
            try:
                with socket.create_connection(("127.0.0.1", web.port), timeout=TIMEOUT) as raw:
                    with context.wrap_socket(raw) as tls:
                        return tls.cipher()[0]
            except (ssl.SSLError, ConnectionError):
                return None
        for refused in ["AES128-GCM-SHA256", "AES128-SHA", "ECDHE-RSA-AES128-SHA",
                        "ECDHE-RSA-AES256-SHA384"]:
            check(handshake(refused) is None, "TLS 1.2 refuses %s" % refused)
        chosen = handshake("ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256")
        check(chosen == "ECDHE-RSA-AES128-GCM-SHA256",
              "TLS 1.2 takes a forward-secret AEAD suite in the server's order (%s)" % chosen)
    finally:
        web.stop()


def make_certificate(workdir, rsa=False):
    openssl = shutil.which("openssl")
    if openssl is None:
        return None
    cert, key = os.path.join(workdir, "cert.pem"), os.path.join(workdir, "key.pem")
    kind = ["rsa:2048"] if rsa else ["ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"]
    subprocess.run([openssl, "req", "-x509", "-newkey"] + kind + ["-nodes", "-days", "1", "-subj",
                    "/CN=localhost", "-keyout", key, "-out", cert],
                   check=True, capture_output=True, timeout=60)
    os.chmod(key, 0o600)
    return cert, key


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--parleybox", required=True)
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    binary = os.path.abspath(args.parleybox)
    top = tempfile.mkdtemp(prefix="parleybox-web-server-")
    checks = [
        ("ping", lambda d: check_ping(binary, d)),
        ("idle", lambda d: check_idle_connections(binary, d)),
        ("full", lambda d: check_full(binary, d)),
        ("logins", lambda d: check_logins(binary, d)),
        ("proxy", lambda d: check_trusted_proxy(binary, d)),
        ("restart", lambda d: check_restart(binary, d)),
        ("codes", lambda d: check_login_codes(binary, d)),
        ("stop", lambda d: check_stop_while_starting(binary, d)),
        ("tls", lambda d: check_tls(binary, d) if shutil.which("openssl")
         else print("ok - # SKIP TLS: no openssl")),
        ("viewer", lambda d: check_viewer(binary, d)),
        ("idle-tls", lambda d: check_idle_connections(binary, d, make_certificate(d))
         if shutil.which("openssl") else print("ok - # SKIP TLS: no openssl")),
    ]
    try:
        for name, run in checks:
            if args.only and name != args.only:
                continue
            workdir = os.path.join(top, name)
            os.makedirs(workdir)
            run(workdir)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
