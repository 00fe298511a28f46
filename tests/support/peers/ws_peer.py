"""WebSocket peer (python3-websockets) for the WebSocket client tests, on 127.0.0.1 only.

Usage: ws_peer.py [--no-deflate] [--cert CERT --key KEY]
Paths: /echo (and /) echoes every message; /fragments sends a fragmented text and a fragmented
binary message; /close closes at once with 1000; /big/<n> sends one message of n bytes in
fragments of 1 MiB; /info sends the negotiated extensions and sub-protocol.
Prints "PORT n", "OPEN <path> <extensions>", "MSG <text|binary> <length>" and
"CLOSED <path> <code>"."""
import asyncio
import json
import ssl
import sys

import websockets
from websockets.extensions.permessage_deflate import ServerPerMessageDeflateFactory

from common import announce, exit_with_parent, say


async def handler(ws, path):
    extensions = ws.response_headers.get("Sec-WebSocket-Extensions") or "-"
    say("OPEN %s %s" % (path, extensions))
    try:
        if path in ("/echo", "/"):
            async for message in ws:
                kind = "binary" if isinstance(message, bytes) else "text"
                say("MSG %s %d" % (kind, len(message)))
                await ws.send(message)
        elif path == "/fragments":
            await ws.send(["frag-one|", "frag-two|", "frag-three"])
            await ws.send([b"\x00\x01\x02", b"\x03\x04", b"\x05"])
            await ws.wait_closed()
        elif path == "/close":
            await ws.close(1000, "bye")
        elif path.startswith("/big/"):
            total = int(path[5:])
            chunk = 1 << 20
            parts = []
            left = total
            while left > 0:
                parts.append(b"\xab" * min(chunk, left))
                left -= chunk
            await ws.send(parts)
            await ws.wait_closed()
        elif path == "/info":
            await ws.send(json.dumps({"extensions": extensions, "subprotocol": ws.subprotocol or ""}))
            await ws.wait_closed()
        else:
            await ws.close(1008, "unknown path")
    except websockets.ConnectionClosed:
        pass
    say("CLOSED %s %s" % (path, ws.close_code))


async def main():
    args = sys.argv[1:]
    context = None
    if "--cert" in args:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args[args.index("--cert") + 1], args[args.index("--key") + 1])
    extensions = None if "--no-deflate" in args else [ServerPerMessageDeflateFactory()]
    exit_with_parent()
    async with websockets.serve(handler, "127.0.0.1", 0, ssl=context, compression=None,
                                extensions=extensions, subprotocols=["chat", "superchat"],
                                max_size=None, ping_interval=None) as server:
        announce(server.sockets[0].getsockname()[1])
        await asyncio.Future()


if __name__ == "__main__":
    asyncio.run(main())
