# What the GTK password windows share (password_window_gtk.py, password_window_webkit.py and
# password_window_plug.py): a line said to the test, the lines the test sends on standard
# input, GTK 3's sign-in window and its two filled-in fields, and moving the keyboard focus to
# the field a line names.
import sys

from gi.repository import GLib


def say(line):
    print(line, flush=True)


def read_lines(take, end):
    """Calls take(line) with each line of standard input, stripped, and end() once it closes."""

    def read(channel, condition):
        line = sys.stdin.readline()
        if not line:
            end()
            return False
        take(line.strip())
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, read)


def gtk3_window(program, content, height):
    """A GTK 3 window titled "Sign in" of program's name (its class on an X display), holding
    content, shown; closing it ends the main loop."""
    from gi.repository import Gtk

    GLib.set_prgname(program)
    window = Gtk.Window(title="Sign in")
    window.set_default_size(480, height)
    window.add(content)
    window.connect("destroy", lambda _: Gtk.main_quit())
    window.show_all()
    return window


def gtk3_fields(box):
    """A plain text field and a password field (an entry that hides its characters) of GTK 3,
    packed into box and both filled in: an empty field hides no characters."""
    from gi.repository import Gtk

    plain = Gtk.Entry()
    plain.set_text("someone")
    password = Gtk.Entry()
    password.set_visibility(False)
    password.set_text("secret")
    box.pack_start(plain, False, False, 0)
    box.pack_start(password, False, False, 0)
    return plain, password


def focus_on_request(plain, password, has_focus=lambda field: field.has_focus(), before=lambda: None):
    """A function that takes a line of the test: "password" or "plain" moves the keyboard focus to
    that field, tried every 20 ms (after before()) until the field has it, and then prints
    "focused password" or "focused plain". It returns whether the line was one of those."""
    fields = {"plain": plain, "password": password}
    wanted = {"name": None}

    def focus():
        name = wanted["name"]
        if name is not None:
            before()
            fields[name].grab_focus()
            if has_focus(fields[name]):
                wanted["name"] = None
                say("focused " + name)
        return True

    GLib.timeout_add(20, focus)

    def take(line):
        if line not in fields:
            return False
        wanted["name"] = line
        return True

    return take
