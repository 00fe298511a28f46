"""Rule-file peer for the consent tests, on 127.0.0.1 only.

Serves a country index, a legal-links file and a legal texts list (and a few broken
variants) by path, printing "REQ <path>" for every request. Ends when its standard input
closes or after two minutes."""
import os
import sys

# The shared start-up of the peers lives with them; this peer lives beside its test.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "peers"))
from common import QuietHandler, say, serve_http  # noqa: E402

FILES = {
    "/test/gdpr/update_country_index.json":
        b'{"countries":[{"id":"fr","type":"consent","age":15},'
        b'{"id":"us","type":"ccpa","age":13,"overAge":16},{"id":"","type":"coppa"}]}',
    "/test/gdpr/legals_url.json":
        b'{"TOU":"https://legal.test/terms","PP":"https://legal.test/privacy"}',
    "/test/gdpr/update_legals.json":
        b'[{"title":"Terms of Use","link":"https://legal.test/terms",'
        b'"published":"Wed, 14 Jun 2017 07:00:00 GMT"},'
        b'{"title":"Privacy Policy","link":"file:///etc/passwd"},{"link":"https://legal.test/untitled"}]',
    "/deep/country.json": b'{"countries":' + b'[' * 5000 + b']' * 5000 + b'}',
    "/shell/links.json": b'{"TOU":"https://legal.test/terms","PP":"x; rm -rf ~"}',
}


class Handler(QuietHandler):
    def do_GET(self):
        say("REQ %s" % self.path)
        body = FILES.get(self.path.split("?", 1)[0])
        if body is None:
            self.reply(404, b"missing")
        else:
            self.reply(200, body, [("Content-Type", "application/json")])


def main():
    serve_http(Handler, sys.argv[1:])


if __name__ == "__main__":
    main()
