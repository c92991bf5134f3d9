"""A WebSocket server that shares no code with ours: independent_server.py [CERTIFICATE KEY]

It prints its port, and ends when its standard input does.
"""
import asyncio
import ssl
import struct
import sys

import websockets


def frame(body):
    return struct.pack("<I", len(body)) + body


async def serve(socket):
    greeting = await socket.recv()
    await (await socket.ping())
    await socket.send("a text message, which the client drops")
    fragmented = frame(b"x" * 200000)
    await socket.send([fragmented[:3], fragmented[3:70000], fragmented[70000:] + greeting[:5]])
    await socket.send(greeting[5:])
    await socket.recv()
    await socket.close(1001, "going away")


async def main():
    tls = None
    if sys.argv[1:]:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(*sys.argv[1:])
    async with websockets.serve(serve, "127.0.0.1", 0, ssl=tls) as server:
        print(server.sockets[0].getsockname()[1], flush=True)
        await asyncio.to_thread(sys.stdin.read)


asyncio.run(main())
