"""Legal-pages peer for the web-link tests, on 127.0.0.1 only.

Prints "PORT n", then for every request "REQ <path>" and, for the list's address, one
"QUERY action=<a> t=<t> game=<g>" line. The list's answer is chosen by the game id. Ends
when its standard input closes or after two minutes."""
import os
import sys
import urllib.parse

# The shared start-up of the peers lives with them; this peer lives beside its test.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "peers"))
from common import QuietHandler, say, serve_http  # noqa: E402

ANSWERS = {
    "two": b'[{"title":"FAQ","link":"https://faq.test/L1"},'
           b'{"title":"Privacy Policy","link":"https://privacy.test/L2","id":7}]',
    "percent": b'[{"title":"FAQ","link":"https://faq.test/L1"},'
               b'{"title":"Privacy Policy","link":"https://privacy.test/L2"}]%',
    "broken": b'[{"title":"FAQ","link":',
    "object": b'{"title":"FAQ","link":"https://faq.test/L1"}',
}


class Handler(QuietHandler):
    def reply(self, code, body, headers=()):
        super().reply(code, body, [("Content-Type", "application/json")] + list(headers))

    def do_GET(self):
        say("REQ %s" % self.path)
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/wp-admin/admin-ajax.php":
            query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
            first = lambda key: query.get(key, ["<none>"])[0]
            say("QUERY action=%s t=%s game=%s" % (first("action"), first("t"), first("game")))
            if first("action") != "legals":
                self.reply(400, b"unknown action")
                return
            self.reply(200, ANSWERS.get(first("game"), b"[]"))
        elif url.path == "/missing":
            self.reply(404, b'[{"title":"FAQ","link":"https://faq.test/from-a-404"}]')
        else:
            self.reply(200, b"seen")


def main():
    serve_http(Handler, sys.argv[1:])


if __name__ == "__main__":
    main()
