#!/usr/bin/env python3
"""Serves the browser build's folder on every network address of this machine, so a phone on
the same network can open it; prints the addresses. A file's .br or .gz copy beside it goes to a
browser that accepts it, with Content-Encoding.
Usage: web_serve.py [--bind ADDRESS] SITE [PORT]
(with no PORT: 8080, or the next free port after it; PORT 0 takes any free port; --bind
127.0.0.1 serves this machine alone)"""
import errno
import functools
import http.server
import os
import subprocess
import sys

TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
         ".data": "application/octet-stream", ".js": "text/javascript"}
# Best first: the encodings of the copies web_build.sh writes.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The content codings an Accept-Encoding header allows (a q of 0 refuses one)."""
    codings = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = params.strip()
        if q.startswith("q="):
            try:
                if float(q[2:]) == 0:
                    continue
            except ValueError:
                continue
        if name:
            codings.add(name.strip().lower())
    return codings


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if os.path.isfile(path):
            wanted = accepted(self.headers.get("Accept-Encoding"))
            for coding, suffix in ENCODINGS:
                if coding in wanted and os.path.isfile(path + suffix):
                    return self.send_encoded(path, path + suffix, coding)
        return super().send_head()

    def send_encoded(self, path, packed, coding):
        f = open(packed, "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", coding)
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return f

    def end_headers(self):
        # The service worker keeps the offline copy; the browser asks again for anything newer.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass  # a phone's requests are not news


def lan_addresses():
    try:
        out = subprocess.run(["hostname", "-I"], capture_output=True, text=True, timeout=5).stdout
    except (OSError, subprocess.SubprocessError):
        return []
    return [a for a in out.split() if "." in a and not a.startswith("127.")]


def bind(site, address, port, tries):
    handler = functools.partial(Handler, directory=site)
    for p in range(port, port + tries):
        try:
            return http.server.ThreadingHTTPServer((address, p), handler)
        except OSError as e:
            if e.errno != errno.EADDRINUSE or p == port + tries - 1:
                raise
            print(f"port {p} is taken; trying {p + 1}", flush=True)
    raise AssertionError("unreachable")


def main():
    args = sys.argv[1:]
    address = "0.0.0.0"
    if args[:1] == ["--bind"] and len(args) > 1:
        address, args = args[1], args[2:]
    if len(args) not in (1, 2) or not os.path.isdir(args[0]):
        sys.exit(__doc__)
    site = args[0]
    given = len(args) > 1
    server = bind(site, address, int(args[1]) if given else 8080, 1 if given else 20)
    port = server.server_address[1]
    print(f"the game is at http://localhost:{port}/", flush=True)
    for lan in lan_addresses() if address == "0.0.0.0" else []:
        print(f"on a phone on the same network: http://{lan}:{port}/", flush=True)
    print("(Ctrl+C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
