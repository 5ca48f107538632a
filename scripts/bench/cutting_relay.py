#!/usr/bin/env python3
"""A TCP relay in front of a server that breaks transfers on purpose: an
answer to a request for PATH is cut after CUT_AFTER bytes (the connection
closed) once for each connection made to the control port (LISTEN + 100);
every other answer is relayed whole. For benchmarks of resumed downloads."""
import argparse
import socket
import threading

CHUNK = 1 << 20


def relay_answer(upstream, client, cut_after):
    sent = 0
    while True:
        data = upstream.recv(CHUNK)
        if not data:
            return
        if cut_after is not None and sent + len(data) >= cut_after:
            client.sendall(data[:cut_after - sent])
            return
        client.sendall(data)
        sent += len(data)


def handle(client, args, state):
    with client:
        request = b""
        while b"\r\n\r\n" not in request:
            data = client.recv(65536)
            if not data:
                return
            request += data
        first_line = request.split(b"\r\n", 1)[0].decode("latin-1")
        cut = None
        with state["lock"]:
            if f" {args.path} " in first_line and state["cuts"] > 0:
                state["cuts"] -= 1
                cut = args.cut_after
        with socket.create_connection(("127.0.0.1", args.to)) as upstream:
            upstream.sendall(request)
            relay_answer(upstream, client, cut)
        client.shutdown(socket.SHUT_RDWR)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--listen", type=int, required=True)
    parser.add_argument("--to", type=int, required=True)
    parser.add_argument("--path", required=True)
    parser.add_argument("--cut-after", type=int, required=True)
    args = parser.parse_args()
    state = {"lock": threading.Lock(), "cuts": 0}
    control = socket.create_server(("127.0.0.1", args.listen + 100))
    def arm():
        while True:
            connection, _ = control.accept()
            with state["lock"]:
                state["cuts"] += 1
            connection.sendall(b"armed\n")
            connection.close()
    threading.Thread(target=arm, daemon=True).start()
    server = socket.create_server(("127.0.0.1", args.listen))
    while True:
        client, _ = server.accept()
        threading.Thread(target=handle, args=(client, args, state), daemon=True).start()


if __name__ == "__main__":
    main()
