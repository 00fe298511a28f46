"""Grid peer for the cross-promotion tests, on 127.0.0.1 only.

Usage: promo_peer.py --root DIR
Serves the files below DIR (a missing file answers 404); "/stream/N" answers N bytes with
no length, ended by closing the connection; "/set-cookie" sets a cookie. Prints "PORT n",
then for every request "REQ <path> UA=<user agent>" and "HDR <path> cookie=<Cookie>
cache=<Cache-Control>" ("-" for a header not sent). Ends when its standard input closes or after two
minutes."""
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "peers"))
from common import QuietHandler, say, serve_http  # noqa: E402

ROOT = None


class Handler(QuietHandler):

    def do_GET(self):
        say("REQ %s UA=%s" % (self.path, self.headers.get("User-Agent") or ""))
        say("HDR %s cookie=%s cache=%s" % (self.path, self.headers.get("Cookie") or "-",
                                          self.headers.get("Cache-Control") or "-"))
        if self.path == "/set-cookie":
            self.reply(200, "{}", [("Set-Cookie", "zv_grid=42; Path=/")])
            return
        if self.path.startswith("/stream/"):
            self.stream(int(self.path.split("/")[2]))
            return
        path = urllib.parse.unquote(self.path.split("?", 1)[0]).lstrip("/")
        full = os.path.realpath(os.path.join(ROOT, path))
        if not full.startswith(ROOT + os.sep) or not os.path.isfile(full):
            self.reply(404, "not here")
            return
        with open(full, "rb") as f:
            self.reply(200, f.read())


    def stream(self, count):
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        chunk = b"x" * 65536
        try:
            while count > 0:
                self.wfile.write(chunk[:min(count, len(chunk))])
                count -= len(chunk)
        except OSError:
            pass


def main():
    global ROOT
    args = sys.argv[1:]
    ROOT = os.path.realpath(args[args.index("--root") + 1])
    serve_http(Handler, [])


if __name__ == "__main__":
    main()
