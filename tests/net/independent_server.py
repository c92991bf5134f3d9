"""A WebSocket server that shares no code with ours: independent_server.py [--cut] [CERTIFICATE KEY]

It prints its port, and ends when its standard input does. With --cut it drops the connection in the middle of a
message, without a close and, over TLS, without the TLS layer's own goodbye.
"""
import asyncio
import ssl
import struct
import sys

import websockets


def frame(body):
    return struct.pack("<I", len(body)) + body


CUT = "--cut" in sys.argv
ARGS = [arg for arg in sys.argv[1:] if arg != "--cut"]


async def serve(socket):
    greeting = await socket.recv()
    if CUT:
        await socket.send(frame(b"whole"))
        # A binary frame that declares 100 bytes, of which 10 come.
        socket.transport.write(b"\x82\x64" + frame(b"x" * 96)[:10])
        await asyncio.sleep(0.2)
        socket.transport.abort()
        return
    await (await socket.ping())
    await socket.send("a text message, which the client drops")
    fragmented = frame(b"x" * 200000)
    await socket.send([fragmented[:3], fragmented[3:70000], fragmented[70000:] + greeting[:5]])
    await socket.send(greeting[5:])
    await socket.recv()
    await socket.close(1001, "going away")


async def main():
    tls = None
    if ARGS:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(*ARGS)
    async with websockets.serve(serve, "127.0.0.1", 0, ssl=tls) as server:
        print(server.sockets[0].getsockname()[1], flush=True)
        await asyncio.to_thread(sys.stdin.read)


asyncio.run(main())
