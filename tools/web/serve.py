#!/usr/bin/env python3
"""Serves the web build on 127.0.0.1 (the page, windshot.js, .wasm and .data), gzip-compressed
when the browser accepts it, as a web host would. Usage: serve.py DIR [PORT]"""
import gzip
import http.server
import os
import sys

root = sys.argv[1]
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
cache = {}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".data": "application/octet-stream"}

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, format, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if "gzip" not in self.headers.get("Accept-Encoding", "") or not os.path.isfile(path):
            return super().send_head()
        stamp = os.stat(path).st_mtime
        if cache.get(path, (None,))[0] != stamp:
            with open(path, "rb") as f:
                cache[path] = (stamp, gzip.compress(f.read(), 6))
        body = cache[path][1]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        from io import BytesIO
        return BytesIO(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
print(f"windshot: the game is at http://127.0.0.1:{server.server_address[1]}/", flush=True)
server.serve_forever()
