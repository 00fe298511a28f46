"""Shared start-up of the test peers: loopback only, the chosen port on the first line,
and an exit of their own when the test's end of standard input closes or a time bound
passes."""
import os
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
