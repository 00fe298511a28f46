"""HTTP(S) peer for the HTTP client tests, on 127.0.0.1 only.

Usage: http_peer.py [--cert CERT --key KEY]
Prints "PORT n", then one "REQ <method> <path>" line per request received."""
import gzip
import json
import sys
import time

from common import QuietHandler, say, serve_http


class Handler(QuietHandler):

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def handle_any(self):
        say("REQ %s %s" % (self.command, self.path))
        path = self.path.split("?", 1)[0]
        if path == "/hello":
            self.reply(200, "hello world", [("Content-Type", "text/plain"), ("X-Peer", "yes")])
        elif path == "/empty":
            self.reply(200, b"")
        elif path == "/echo":
            data = self.body()
            self.reply(200, self.command.encode() + b":" + data)
        elif path == "/headers":
            self.reply(200, json.dumps({k.lower(): v for k, v in self.headers.items()}))
        elif path == "/setcookie":
            self.reply(200, "set", [("Set-Cookie", "session=abc123; Path=/")])
        elif path == "/getcookie":
            self.reply(200, self.headers.get("Cookie") or "")
        elif path == "/redirect":
            self.reply(302, "", [("Location", "/hello")])
        elif path == "/gzip":
            plain = b"squeezed " * 200
            if "gzip" in (self.headers.get("Accept-Encoding") or ""):
                self.reply(200, gzip.compress(plain), [("Content-Encoding", "gzip")])
            else:
                self.reply(200, plain)
        elif path == "/pause":
            time.sleep(0.2)
            self.reply(200, "paused")
        elif path == "/slow":
            time.sleep(3)
            self.reply(200, "late")
        elif path == "/status/404":
            self.reply(404, "not here")
        elif path == "/status/500":
            self.reply(500, "broken")
        else:
            self.reply(404, "unknown path")

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any
    do_DELETE = handle_any


def main():
    serve_http(Handler, sys.argv[1:])


if __name__ == "__main__":
    main()
