#!/usr/bin/python3
# Runs a program as Flatpak runs an application: in a sandbox with a PID namespace of its own
# (bubblewrap), reaching the accessibility bus only through a proxy (xdg-dbus-proxy) that this
# process starts beside the sandbox before it becomes the sandbox itself. On the bus the program's
# connection then belongs to the proxy's process. The proxy ends with the sandbox.
#
#   sandbox_with_proxy.py FOLDER PROGRAM [ARGUMENT...]
#
# FOLDER receives the proxy's socket.
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None)
    return reply.unpack()[0]


def main():
    folder, command = sys.argv[1], sys.argv[2:]
    socket = os.path.join(folder, "accessibility-bus")
    address = accessibility_bus()
    # The proxy writes a byte to the pipe once it listens, and ends once nothing holds the
    # pipe's other end: the sandbox holds it for as long as it runs.
    ready, proxy_end = os.pipe()
    if os.fork() == 0:
        os.close(ready)
        os.set_inheritable(proxy_end, True)
        os.execvp("xdg-dbus-proxy", ["xdg-dbus-proxy", "--fd=%d" % proxy_end, address, socket])
    os.close(proxy_end)
    if os.read(ready, 1) != b"x":
        sys.exit("sandbox_with_proxy: the proxy did not start")
    os.set_inheritable(ready, True)
    os.execvp("bwrap", ["bwrap", "--unshare-pid", "--die-with-parent", "--dev-bind", "/", "/", "--sync-fd", str(ready),
                        "--setenv", "AT_SPI_BUS_ADDRESS", "unix:path=" + socket] + command)


main()
