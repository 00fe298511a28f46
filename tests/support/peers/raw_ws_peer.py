"""A bare WebSocket peer that accepts the handshake without any extension and logs every
frame it receives, so the framing of the client can be checked byte for byte. 127.0.0.1
only.

Prints "PORT n", then "FRAME fin=<0|1> op=<opcode> len=<payload length>" per frame and
"CLOSE" when the client closes."""
import base64
import hashlib
import socket
import threading

from common import announce, exit_with_parent, say

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        part = conn.recv(n - len(data))
        if not part:
            raise EOFError()
        data += part
    return data


def serve(conn):
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            part = conn.recv(4096)
            if not part:
                return
            request += part
        key = b""
        for line in request.split(b"\r\n"):
            if line.lower().startswith(b"sec-websocket-key:"):
                key = line.split(b":", 1)[1].strip()
        accept = base64.b64encode(hashlib.sha1(key + GUID).digest())
        conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                     b"Connection: Upgrade\r\nSec-WebSocket-Accept: " + accept + b"\r\n\r\n")
        while True:
            head = read_exact(conn, 2)
            fin = head[0] >> 7
            op = head[0] & 0x0F
            masked = head[1] >> 7
            length = head[1] & 0x7F
            if length == 126:
                length = int.from_bytes(read_exact(conn, 2), "big")
            elif length == 127:
                length = int.from_bytes(read_exact(conn, 8), "big")
            mask = read_exact(conn, 4) if masked else b"\0\0\0\0"
            payload = read_exact(conn, length)
            if op == 8:
                say("CLOSE")
                conn.sendall(b"\x88\x02" + bytes(payload[:2] if len(payload) >= 2 else b"\x03\xe8"))
                return
            say("FRAME fin=%d op=%d len=%d masked=%d" % (fin, op, length, masked))
            del mask, payload
    except (EOFError, OSError):
        pass
    finally:
        conn.close()


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    exit_with_parent()
    announce(listener.getsockname()[1])
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
