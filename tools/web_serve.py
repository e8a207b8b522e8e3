#!/usr/bin/env python3
"""Serves the browser build's folder on every network address of this machine, so a phone on
the same network can open it; prints the addresses. Usage: web_serve.py SITE [PORT]"""
import functools
import http.server
import subprocess
import sys

TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
         ".data": "application/octet-stream", ".js": "text/javascript"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        # The service worker keeps the offline copy; the browser asks again for anything newer.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def lan_addresses():
    try:
        out = subprocess.run(["hostname", "-I"], capture_output=True, text=True, timeout=5).stdout
    except (OSError, subprocess.SubprocessError):
        return []
    return [a for a in out.split() if "." in a and not a.startswith("127.")]


def main():
    site = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    server = http.server.ThreadingHTTPServer(("0.0.0.0", port), functools.partial(Handler, directory=site))
    print(f"the game is at http://localhost:{port}/", flush=True)
    for lan in lan_addresses():
        print(f"on a phone on the same network: http://{lan}:{port}/", flush=True)
    print("(Ctrl+C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
