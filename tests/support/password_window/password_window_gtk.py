#!/usr/bin/python3
# A GTK 3 window with a plain text field and a password field, for the tests of password
# entry: it shows itself on the accessibility bus through GTK's bridge. Each line of standard
# input moves the keyboard focus ("password" or "plain"), and once the field has it this
# prints "focused password" or "focused plain". It prints "ready" once its window is shown.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


window = Gtk.Window(title="Sign in")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
plain = Gtk.Entry()
password = Gtk.Entry()
password.set_visibility(False)
box.pack_start(plain, False, False, 0)
box.pack_start(password, False, False, 0)
window.add(box)
window.set_default_size(480, 160)
window.connect("destroy", Gtk.main_quit)
window.show_all()
window.present()
say("ready")

wanted = {"field": None, "name": ""}


def focus():
    field = wanted["field"]
    if field is None:
        return True
    window.present()
    field.grab_focus()
    if field.has_focus():
        wanted["field"] = None
        say("focused " + wanted["name"])
    return True


def read(channel, condition):
    line = sys.stdin.readline()
    if not line:
        Gtk.main_quit()
        return False
    line = line.strip()
    if line in ("password", "plain"):
        wanted["field"] = password if line == "password" else plain
        wanted["name"] = line
    return True


GLib.timeout_add(20, focus)
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, read)
Gtk.main()
