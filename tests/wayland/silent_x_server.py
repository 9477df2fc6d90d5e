#!/usr/bin/python3
# An X server that stopped answering once it was reached, as an XWayland stopped (SIGSTOP) or hung
# under its desktop is to a client that connected just before: it greets every client as an X
# server does, with one screen, and then answers none of its requests. Started as XWayland is
# (the tests start it by a link named Xwayland, so that it counts as one):
#   Xwayland :N -listenfd FD -displayfd FD [other options, ignored]
# It writes N and the end of a line to the -displayfd once it takes clients.
import os
import selectors
import socket
import struct
import sys


def option(name):
    arguments = sys.argv[1:]
    return int(arguments[arguments.index(name) + 1])


def greeting():
    vendor = b"silent"
    vendor += b"\0" * ((4 - len(vendor) % 4) % 4)
    pixmap_format = struct.pack("<BBB5x", 24, 32, 32)
    visual = struct.pack("<IBBHIII4x", 0x21, 4, 8, 256, 0xFF0000, 0x00FF00, 0x0000FF)
    depth = struct.pack("<BxH4x", 24, 1) + visual
    screen = struct.pack("<IIIIIHHHHHHIBBBB", 0x100, 0x20, 0xFFFFFF, 0, 0, 1920, 1080, 508, 286, 1, 1, 0x21, 0, 0, 24, 1)
    body = (struct.pack("<IIIIHHBBBBBBBB4x", 1, 0x200000, 0x1FFFFF, 256, len("silent"), 65535, 1, 1, 0, 0, 32, 32, 8, 255)
            + vendor + pixmap_format + screen + depth)
    return struct.pack("<BxHHH", 1, 11, 0, len(body) // 4) + body


def setup_length(request):
    """The length of a client's setup request, once its first 12 bytes came; None before."""
    if len(request) < 12:
        return None
    order = "<" if request[0:1] == b"l" else ">"
    name, data = struct.unpack(order + "HH", request[6:10])
    padded = lambda n: n + (4 - n % 4) % 4  # noqa: E731
    return 12 + padded(name) + padded(data)


listener = socket.socket(fileno=option("-listenfd"))
listener.setblocking(False)
with os.fdopen(option("-displayfd"), "w") as ready:
    ready.write(sys.argv[1].lstrip(":") + "\n")

chosen = selectors.DefaultSelector()
chosen.register(listener, selectors.EVENT_READ)
pending = {}  # client -> what it sent of its setup so far; gone once greeted
while True:
    for key, _ in chosen.select():
        if key.fileobj is listener:
            try:
                client, _ = listener.accept()
            except BlockingIOError:
                continue
            pending[client] = b""
            chosen.register(client, selectors.EVENT_READ)
            continue
        client = key.fileobj
        try:
            got = client.recv(65536)
        except OSError:
            got = b""
        if not got:
            chosen.unregister(client)
            pending.pop(client, None)
            client.close()
            continue
        if client not in pending:
            continue  # a request after the greeting: never answered
        pending[client] += got
        length = setup_length(pending[client])
        if length is not None and len(pending[client]) >= length:
            del pending[client]
            client.sendall(greeting())
