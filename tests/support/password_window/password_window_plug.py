#!/usr/bin/python3
# A GTK 3 window holding a socket (XEmbed, X11 only) into which a process of its own, which is
# no child of the window's, plugs a plain text field and a password field, both filled in, for
# the tests of password entry: the plugged fields show on the accessibility bus under the
# plugging process, their window under this one. Each line of standard input moves the keyboard
# focus ("password" or "plain"), and once the field has it this prints "focused password" or
# "focused plain". It prints "ready" once the plugged fields are shown.
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

from field_focus import focus_on_request, gtk3_fields, gtk3_window, read_lines, say  # noqa: E402


def plug(to_socket):
    GLib.set_prgname("password-window-plugged")
    # Shown before it is plugged in: the socket then reads where the plug lies on the
    # accessibility bus as it takes it (plugged in at once, it may not have said so yet).
    window = Gtk.Plug.new(0)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    plain, password = gtk3_fields(box)
    window.add(box)
    window.connect("destroy", lambda _: Gtk.main_quit())
    window.show_all()
    focus = focus_on_request(plain, password)

    def take(line):
        if line == "embedded":
            say("ready")
        else:
            focus(line)

    read_lines(take, Gtk.main_quit)
    to_socket.write("plug %d\n" % window.get_id())
    to_socket.flush()
    Gtk.main()


# Started twice removed, in a session of its own: its process descends from no process of the window's.
# Its standard input comes from the window; it names its plug to the window on the returned pipe.
def start_plug():
    read_end, write_end = os.pipe()
    back_read, back_write = os.pipe()
    child = os.fork()
    if child == 0:
        os.setsid()
        if os.fork() != 0:
            os._exit(0)
        os.dup2(read_end, 0)
        for fd in (read_end, write_end, back_read):
            os.close(fd)
        os.set_inheritable(back_write, True)
        os.execv(sys.executable, [sys.executable, os.path.abspath(__file__), "--plug", str(back_write)])
    os.waitpid(child, 0)
    os.close(read_end)
    os.close(back_write)
    return os.fdopen(write_end, "w", buffering=1), os.fdopen(back_read, "r")


def socket_window():
    socket = Gtk.Socket()
    window = gtk3_window("password-window-socket", socket, 160)
    to_plug, from_plug = start_plug()

    def plugged(_socket):
        window.present()
        to_plug.write("embedded\n")

    socket.connect("plug-added", plugged)

    def take(channel, condition):
        line = from_plug.readline()
        if line.startswith("plug "):
            socket.add_id(int(line.split()[1]))
        return False

    GLib.io_add_watch(from_plug, GLib.IO_IN | GLib.IO_HUP, take)

    def forward(line):
        window.present()
        socket.grab_focus()
        to_plug.write(line + "\n")

    read_lines(forward, Gtk.main_quit)
    Gtk.main()


if sys.argv[1:2] == ["--plug"]:
    plug(os.fdopen(int(sys.argv[2]), "w"))
else:
    socket_window()
