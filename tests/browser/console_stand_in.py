# The browser test's stand-in for the web console's server: the page's files, messages on cue.
# With it the test shows the page what no door does when asked: a page on another node, a viewer's
# login, a link that stops answering.
"""Python's standard library only: http.server for the files, WebSocket frames by hand."""

import base64
import hashlib
import http.server
import json
import os
import secrets
import socket
import struct
import threading
import urllib.parse

WS_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
PAGE_CSP = ("default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
            "img-src 'self' data:; base-uri 'none'; form-action 'self'; frame-ancestors 'none'")
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".css": "text/css; charset=utf-8"}


class PageSocket:
    """One page's WebSocket: frames out unmasked, frames in unmasked as they come."""

    def __init__(self, sock, stand_in):
        self.sock = sock
        self.stand_in = stand_in
        self.lock = threading.Lock()
        self.open = True

    def send(self, message):
        if self.stand_in.frozen:
            return
        data = json.dumps(message).encode()
        head = bytes([0x81])
        if len(data) < 126:
            head += bytes([len(data)])
        else:
            head += bytes([126]) + struct.pack(">H", len(data))
        with self.lock:
            try:
                self.sock.sendall(head + data)
            except OSError:
                self.open = False

    def read_exactly(self, n):
        data = b""
        while len(data) < n:
            part = self.sock.recv(n - len(data))
            if not part:
                raise EOFError
            data += part
        return data

    def read_frame(self):
        first, second = self.read_exactly(2)
        length = second & 0x7F
        if length == 126:
            length = struct.unpack(">H", self.read_exactly(2))[0]
        elif length == 127:
            length = struct.unpack(">Q", self.read_exactly(8))[0]
        mask = self.read_exactly(4) if second & 0x80 else bytes(4)
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(self.read_exactly(length)))
        return first & 0x0F, payload

    def run(self):
        try:
            while True:
                opcode, payload = self.read_frame()
                if opcode == 8:
                    return
                if opcode == 1:
                    self.stand_in.took(self, payload.decode("utf-8", "replace"))
        except (EOFError, OSError):
            pass
        finally:
            self.open = False


class StandIn:
    """The server, on 127.0.0.1 at a port of its own. What the page sends is kept in `heard`."""

    def __init__(self, page_dir):
        self.page_dir = page_dir
        self.role = "sysop"
        self.thawed = threading.Event()
        self.thawed.set()
        self.welcome = []    # sent to every new socket after its role
        self.heard = []
        self.logins = []     # the bodies POSTed to /login
        self.sockets = []
        self.lock = threading.Lock()
        stand_in = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                if path == "/ws":
                    return stand_in.upgrade(self)
                if path == "/api/nodes":
                    return self.answer(200, "application/json", b'{"nodes":[]}')
                name = "console.html" if path == "/" else "login.html" if path == "/login" \
                    else path[1:]
                file = os.path.join(stand_in.page_dir, name)
                if "/" in name or not os.path.isfile(file):
                    return self.answer(404, "text/plain", b"No such page.\n")
                body = open(file, "rb").read()
                csp = PAGE_CSP
                if name == "login.html":
                    nonce = secrets.token_hex(16)
                    body = body.replace(b"{{nonce}}", nonce.encode()).replace(
                        b"{{message}}", b"").replace(b"{{node}}", b"")
                    csp = ("default-src 'none'; script-src 'nonce-%s'; style-src 'nonce-%s'; "
                           "base-uri 'none'; form-action 'self'; frame-ancestors 'none'" %
                           (nonce, nonce))
                self.answer(200, TYPES.get(os.path.splitext(name)[1], "text/plain"), body, csp)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                stand_in.logins.append(self.rfile.read(length).decode())
                self.answer(403, "text/plain", b"Not here.\n")

            def answer(self, status, content_type, body, csp=None):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                if csp and content_type.startswith("text/html"):
                    self.send_header("Content-Security-Policy", csp)
                self.end_headers()
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.base = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    @property
    def frozen(self):
        """Frozen, it answers nothing, sends nothing and holds new sockets, as a stopped server
        does; its sockets stay open."""
        return not self.thawed.is_set()

    @frozen.setter
    def frozen(self, value):
        if value:
            self.thawed.clear()
        else:
            self.thawed.set()

    def upgrade(self, handler):
        self.thawed.wait()
        key = handler.headers.get("Sec-WebSocket-Key", "")
        accept = base64.b64encode(hashlib.sha1((key + WS_GUID).encode()).digest()).decode()
        handler.send_response(101)
        handler.send_header("Upgrade", "websocket")
        handler.send_header("Connection", "Upgrade")
        handler.send_header("Sec-WebSocket-Accept", accept)
        handler.end_headers()
        handler.wfile.flush()
        page = PageSocket(handler.connection, self)
        handler.connection.settimeout(None)
        with self.lock:
            self.sockets.append(page)
        page.send({"role": self.role})
        for message in self.welcome:
            page.send(message)
        page.run()
        handler.close_connection = True

    def took(self, page, text):
        if self.frozen:
            return
        with self.lock:
            self.heard.append(text)
        if text == "p":
            page.send({"pong": 1})
        elif text.startswith("k") and self.role == "viewer":
            page.send({"error": "read-only"})

    def send(self, message):
        """To every open socket of the page."""
        with self.lock:
            pages = [p for p in self.sockets if p.open]
        for page in pages:
            page.send(message)

    def connections(self):
        with self.lock:
            return len(self.sockets)

    def keys(self):
        with self.lock:
            return [t[1:] for t in self.heard if t.startswith("k")]

    def stop(self):
        self.thawed.set()
        self.server.shutdown()
        with self.lock:
            for page in self.sockets:
                try:
                    page.sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass


def screen_rows(node, lines):
    """A whole screen message for `node`: `lines` (up to 25 texts) in light grey on black."""
    rows = []
    for y in range(1, 26):
        text = (lines[y - 1] if y <= len(lines) else "").ljust(80)[:80]
        rows.append([y, text, "07" * 80])
    return {"screen": {"node": node, "rows": rows, "cursor": [1, 1, 1]}}


def node(number, state="menu", reason=""):
    return {"node": number, "caller": "Caller %d" % number, "minutes": 3, "state": state,
            "reason": reason, "pagingSeconds": 0 if state == "paging" else None}

