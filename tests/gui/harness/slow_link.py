#!/usr/bin/env python3
"""A network link between an X client and a local X server, at a set rate each way: listens on
a TCP display port (6000 + N, the first free one from 6100) and passes each connection on to
the server's unix socket. Prints N once it listens, then runs until killed.

    slow_link.py SERVER_DISPLAY BYTES_PER_SECOND

Each direction is a wire of its own: a chunk read is passed on only when the wire would have
carried it (its length over the rate after the previous chunk), so that a client that sends
faster than the rate is held back by the sockets' buffers filling, as across a real network."""

import asyncio
import socket
import sys
import time

CHUNK = 64 * 1024
FIRST_PORT = 6100


class Wire:
    """One direction of the link: when each chunk has crossed it."""

    def __init__(self, rate):
        self.rate = rate
        self.free_at = 0.0

    def crossed_at(self, size):
        self.free_at = max(self.free_at, time.monotonic()) + size / self.rate
        return self.free_at


async def carry(reader, writer, wire):
    try:
        while True:
            chunk = await reader.read(CHUNK)
            if not chunk:
                break
            delay = wire.crossed_at(len(chunk)) - time.monotonic()
            if delay > 0:
                await asyncio.sleep(delay)
            writer.write(chunk)
            await writer.drain()
    except (ConnectionError, OSError):
        pass
    finally:
        writer.close()


def main():
    display, rate = sys.argv[1], float(sys.argv[2])
    server_socket = "/tmp/.X11-unix/X" + display.lstrip(":").split(".")[0]

    async def connection(client_reader, client_writer):
        client_writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP,
                                                          socket.TCP_NODELAY, 1)
        try:
            server_reader, server_writer = await asyncio.open_unix_connection(server_socket)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(carry(client_reader, server_writer, Wire(rate)),
                             carry(server_reader, client_writer, Wire(rate)))

    async def serve():
        for port in range(FIRST_PORT, FIRST_PORT + 500):
            try:
                server = await asyncio.start_server(connection, "127.0.0.1", port)
                break
            except OSError:
                continue
        else:
            raise SystemExit("slow_link: no free display port")
        print(port - 6000, flush=True)
        async with server:
            await server.serve_forever()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
