#!/usr/bin/env python3
"""The radio tests' plain HTTP server on 127.0.0.1: the files of a folder, as python's http.server
serves them (with byte ranges, so that a file played as it downloads can be sought), and /listen?of=FILE&as=TYPE, the file FILE of that folder served as the media type
TYPE: a station's link with no playlist extension whose server says it sends a playlist. Two more
parameters make that server misbehave: &late=SECONDS sends the headers at once and the body that
many seconds later (a playlist slow to come), and &once=1 answers that exact link once and with 404
from then on (a link that expired between two requests).

usage: radio-http.py FOLDER PORT [PORT_FILE]
(PORT 0: a free port, written to PORT_FILE once the server listens)
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse

# The /listen links answered once already, for &once=1.
answered = set()
answered_lock = threading.Lock()


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/listen":
            if self.headers.get("Range"):
                return self.send_range(url.path)
            return super().do_GET()
        query = urllib.parse.parse_qs(url.query)
        name = os.path.basename(query.get("of", [""])[0])
        path = os.path.join(self.directory, name)
        if not name or not os.path.isfile(path):
            return self.send_error(404)
        if query.get("once") == ["1"]:
            with answered_lock:
                again = self.path in answered
                answered.add(self.path)
            if again:
                return self.send_error(404)
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", query.get("as", ["application/octet-stream"])[0])
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()
        time.sleep(float(query.get("late", ["0"])[0]))
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def send_range(self, path):
        """One byte range of a file (`bytes=N-` or `bytes=N-M`), as a web server answers a player
        that seeks in a file it plays as it downloads."""
        local = self.translate_path(path)
        unit, _, spec = self.headers["Range"].partition("=")
        first, _, last = spec.partition("-")
        if unit.strip() != "bytes" or not os.path.isfile(local) or not first.isdigit() or "," in spec:
            return super().do_GET()
        size = os.path.getsize(local)
        start = int(first)
        end = min(int(last), size - 1) if last.isdigit() else size - 1
        if start >= size or end < start:
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % size)
            self.end_headers()
            return
        self.send_response(206)
        self.send_header("Content-Type", self.guess_type(local))
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.send_header("Content-Length", str(end - start + 1))
        self.end_headers()
        with open(local, "rb") as f:
            f.seek(start)
            left = end - start + 1
            while left > 0:
                chunk = f.read(min(left, 64 * 1024))
                if not chunk:
                    break
                try:
                    self.wfile.write(chunk)
                except (BrokenPipeError, ConnectionResetError):
                    return
                left -= len(chunk)

    def end_headers(self):
        # Say so on every answer, as web servers do, so that a player knows it may seek.
        if not any(h.lower().startswith(b"accept-ranges") for h in getattr(self, "_headers_buffer", [])):
            self.send_header("Accept-Ranges", "bytes")
        super().end_headers()

    def log_message(self, format, *args):
        sys.stderr.write("%s\n" % (format % args))


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", port), lambda *a, **k: Handler(*a, directory=folder, **k))
    server.daemon_threads = True
    if len(sys.argv) > 3:
        with open(sys.argv[3] + ".part", "w") as f:
            f.write("%d\n" % server.server_address[1])
        os.rename(sys.argv[3] + ".part", sys.argv[3])
    server.serve_forever()


if __name__ == "__main__":
    main()
