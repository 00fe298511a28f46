"""Shared start-up of the test peers: loopback only, the chosen port on the first line,
and an exit of their own when the test's end of standard input closes or a time bound
passes."""
import http.server
import os
import ssl
import sys
import threading


def announce(port):
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def exit_with_parent(limit_seconds=120):
    def watch():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except Exception:
            pass
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
    timer = threading.Timer(limit_seconds, lambda: os._exit(0))
    timer.daemon = True
    timer.start()


class QuietHandler(http.server.BaseHTTPRequestHandler):
    """HTTP/1.1 with a length on every answer, and no request log on standard error."""

    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body, headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve_http(handler, args):
    """Serves on 127.0.0.1 at a free port, over TLS when "--cert FILE --key FILE" are given,
    until the test goes away."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    if "--cert" in args:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args[args.index("--cert") + 1], args[args.index("--key") + 1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    exit_with_parent()
    announce(server.server_address[1])
    server.serve_forever()
