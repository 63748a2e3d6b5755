#!/usr/bin/env python3
"""The radio tests' plain HTTP server on 127.0.0.1: the files of a folder, as python's http.server
serves them, and /listen?of=FILE&as=TYPE, the file FILE of that folder served as the media type
TYPE: a station's link with no playlist extension whose server says it sends a playlist.

usage: radio-http.py FOLDER PORT
"""
import http.server
import os
import sys
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/listen":
            return super().do_GET()
        query = urllib.parse.parse_qs(url.query)
        name = os.path.basename(query.get("of", [""])[0])
        path = os.path.join(self.directory, name)
        if not name or not os.path.isfile(path):
            return self.send_error(404)
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", query.get("as", ["application/octet-stream"])[0])
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        sys.stderr.write("%s\n" % (format % args))


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", port), lambda *a, **k: Handler(*a, directory=folder, **k))
    server.serve_forever()


if __name__ == "__main__":
    main()
