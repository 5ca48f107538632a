#!/usr/bin/env python3
"""A TCP relay in front of a server on loopback that adds a fixed delay to
every byte in each direction (half the round trip each way), as a network
with that round trip would; it limits no bandwidth. For benchmarks of many
transfers: the kernel here has no netem."""
import argparse
import asyncio
import time


async def pump(reader, writer, delay):
    """Passes what reader gives to writer, each piece delay seconds after it came."""
    queue = asyncio.Queue()

    async def send():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        writer.close()

    sender = asyncio.create_task(send())
    try:
        while data := await reader.read(1 << 18):
            await queue.put((time.monotonic() + delay, data))
    except ConnectionError:
        pass
    await queue.put((0, None))
    try:
        await sender
    except ConnectionError:
        pass


async def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--listen", type=int, required=True)
    parser.add_argument("--to", type=int, required=True)
    parser.add_argument("--rtt-ms", type=float, default=20.0)
    args = parser.parse_args()
    one_way = args.rtt_ms / 2000.0

    async def handle(client_reader, client_writer):
        upstream_reader, upstream_writer = await asyncio.open_connection("127.0.0.1", args.to)
        await asyncio.gather(pump(client_reader, upstream_writer, one_way),
                             pump(upstream_reader, client_writer, one_way))

    server = await asyncio.start_server(handle, "127.0.0.1", args.listen)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
