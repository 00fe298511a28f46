"""HTTP(S) peer for the downloader and connection tests, on 127.0.0.1 only.

Usage: download_peer.py [--cert CERT --key KEY]
Prints "PORT n", then one "REQ <path> <range header or ->" line per request. A query after
the path is printed and otherwise ignored.

Paths:
  /file/<n>        n bytes of a fixed pattern; honours "Range: bytes=a-" with 206
  /norange/<n>     the same bytes, always whole (ignores Range)
  /drop/<n>        announces n bytes, sends half of them and closes the connection
  /stall/<n>       sends half of n bytes, then waits (until the client goes)
  /chunked         three chunks of 10, 20 and 30 bytes
  /status/<code>   that status with a short error page
"""
import sys
import time

from common import QuietHandler, say, serve_http


def pattern(n):
    return bytes((i * 7 + 3) % 251 for i in range(n))


class Handler(QuietHandler):

    def do_GET(self):
        rng = self.headers.get("Range")
        say("REQ %s %s" % (self.path, rng or "-"))
        parts = self.path.split("?", 1)[0].split("/")
        try:
            if parts[1] in ("file", "norange"):
                body = pattern(int(parts[2]))
                if parts[1] == "file" and rng and rng.startswith("bytes=") and rng.endswith("-"):
                    start = int(rng[6:-1])
                    if start >= len(body):
                        self.reply(416, b"range not satisfiable",
                                   [("Content-Range", "bytes */%d" % len(body))])
                        return
                    self.reply(206, body[start:],
                               [("Content-Range", "bytes %d-%d/%d" % (start, len(body) - 1, len(body)))])
                else:
                    self.reply(200, body)
            elif parts[1] in ("drop", "stall"):
                n = int(parts[2])
                body = pattern(n)
                self.send_response(200)
                self.send_header("Content-Length", str(n))
                self.end_headers()
                self.wfile.write(body[: n // 2])
                self.wfile.flush()
                if parts[1] == "stall":
                    time.sleep(30)
                self.close_connection = True
                self.connection.shutdown(2)
            elif parts[1] == "chunked":
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for size in (10, 20, 30):
                    self.wfile.write(b"%x\r\n" % size + pattern(size) + b"\r\n")
                    self.wfile.flush()
                    time.sleep(0.05)
                self.wfile.write(b"0\r\n\r\n")
            elif parts[1] == "status":
                code = int(parts[2])
                self.reply(code, ("error page %d" % code).encode())
            else:
                self.reply(404, b"unknown path")
        except (BrokenPipeError, ConnectionResetError, OSError):
            pass


def main():
    serve_http(Handler, sys.argv[1:])


if __name__ == "__main__":
    main()
