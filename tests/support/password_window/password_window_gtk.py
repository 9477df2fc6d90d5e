#!/usr/bin/python3
# A GTK window with a plain text field and a password field, both filled in, for the tests of
# password entry: it shows itself on the accessibility bus through the toolkit (GTK 3, or GTK 4
# with "--gtk 4"; with "--hidden-entry" after it, the password field is an entry whose
# characters are hidden rather than a password entry). Each line of standard input moves the
# keyboard focus ("password" or "plain"), and once the field has it this prints "focused
# password" or "focused plain". It prints "ready" once its window is shown.
import sys

import gi

gtk4 = sys.argv[1:3] == ["--gtk", "4"]
hidden_entry = "--hidden-entry" in sys.argv[3:]
gi.require_version("Gtk", "4.0" if gtk4 else "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

from field_focus import focus_on_request, gtk3_fields, read_lines, say  # noqa: E402

# Its window's class, which names the application on an X display (GTK 4 sets none of its own).
GLib.set_prgname("password-window")
loop = GLib.MainLoop()
window = Gtk.Window(title="Sign in")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
if gtk4:
    plain = Gtk.Entry()
    if hidden_entry:
        password = Gtk.Entry()
        password.set_visibility(False)
    else:
        password = Gtk.PasswordEntry()
    # An empty field hides no characters.
    plain.set_text("someone")
    password.set_text("secret")
    box.append(plain)
    box.append(password)
    window.set_child(box)
    window.connect("close-request", lambda _: loop.quit() or False)
else:
    plain, password = gtk3_fields(box)
    window.add(box)
    window.connect("destroy", lambda _: loop.quit())
    window.show_all()
window.set_default_size(480, 160)
window.present()
say("ready")


def has_focus(field):
    if not gtk4:
        return field.has_focus()
    # A GTK 4 entry keeps the focus in a text widget of its own.
    focus = window.get_focus()
    return focus is not None and (focus == field or focus.is_ancestor(field))


read_lines(focus_on_request(plain, password, has_focus, before=window.present), loop.quit)
loop.run()
