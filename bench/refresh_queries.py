#!/usr/bin/env python3
"""The three queries of one refresh over a ++ adapter, as a plain script does them.

    refresh_queries.py PTY_PATH|HOST:PORT COUNT

Sets the adapter up once, then asks A1?IB, A1?IA and A1?S COUNT times, each as one write of the
escaped data line and "++read 10" and a read up to the reply's LF. Prints the processor time of
the loop per refresh in milliseconds (user and system time of this process).
"""
import os
import select
import socket
import sys
import time
import tty


def open_link(where):
    if where.startswith("/"):
        fd = os.open(where, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd)
        return fd, (lambda data: os.write(fd, data)), (lambda: os.read(fd, 4096))
    host, port = where.rsplit(":", 1)
    sock = socket.create_connection((host, int(port)))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock.fileno(), sock.sendall, (lambda: sock.recv(4096))


def main():
    fd, send, receive = open_link(sys.argv[1])
    count = int(sys.argv[2])
    poller = select.poll()
    poller.register(fd, select.POLLIN)

    def answer():
        got = b""
        while not got.endswith(b"\n"):
            if not poller.poll(2000):
                sys.exit("no answer")
            got += receive()
        return got

    send(b"++mode 1\n++auto 0\n++eoi 1\n++eos 3\n++eot_enable 0\n++addr 7\n"
         b"++read_tmo_ms 1000\n++ver\n")
    answer()
    queries = [b"A1?IB\x1b\r\x1b\n\n++read 10\n", b"A1?IA\x1b\r\x1b\n\n++read 10\n",
               b"A1?S\x1b\r\x1b\n\n++read 10\n"]
    start = time.process_time()
    for _ in range(count):
        for query in queries:
            send(query)
            answer()
    print("%.4f" % ((time.process_time() - start) * 1000 / count))


if __name__ == "__main__":
    main()
