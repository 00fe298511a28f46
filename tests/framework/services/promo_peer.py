"""Grid peer for the cross-promotion tests, on 127.0.0.1 only.

Usage: promo_peer.py --root DIR
Serves the files below DIR (a missing file answers 404). Prints "PORT n", then for every
request "REQ <path> UA=<user agent>". Ends when its standard input closes or after two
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
        path = urllib.parse.unquote(self.path.split("?", 1)[0]).lstrip("/")
        full = os.path.realpath(os.path.join(ROOT, path))
        if not full.startswith(ROOT + os.sep) or not os.path.isfile(full):
            self.reply(404, "not here")
            return
        with open(full, "rb") as f:
            self.reply(200, f.read())


def main():
    global ROOT
    args = sys.argv[1:]
    ROOT = os.path.realpath(args[args.index("--root") + 1])
    serve_http(Handler, [])


if __name__ == "__main__":
    main()
