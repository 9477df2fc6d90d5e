#!/usr/bin/python3
# A GTK 3 window holding a WebKitGTK view of a sign-in page with a plain text field and a
# password field, both filled in, for the tests of password entry: the page lives in WebKit's
# web process, which shows it on the accessibility bus plugged into this window. Each line of
# standard input moves the keyboard focus by a click on the field ("password" or "plain"), and
# once the page says the field has it this prints "focused password" or "focused plain". It
# prints "ready" once the page is shown. With "--autofocus plain" or "--autofocus password" that
# field takes the focus as the page loads, as a sign-in page does, and the view takes the
# keyboard focus at once.
import subprocess
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

from field_focus import gtk3_window, read_lines, say  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Sign in</title>
<style>body { font: 16px sans-serif; margin: 24px; } input { font-size: 16px; width: 240px; }</style></head>
<body><h1>Sign in</h1>
<p><label>User name <input id="plain" value="someone"></label></p>
<p><label>Password <input id="password" type="password" value="secret"></label></p>
</body></html>"""

autofocus = sys.argv[2] if sys.argv[1:2] == ["--autofocus"] else None


view = WebKit2.WebView()
window = gtk3_window("password-window-webkit", view, 320)

state = {"loaded": False, "field": None, "clicked": False}


def loaded(_view, event):
    if event == WebKit2.LoadEvent.FINISHED and not state["loaded"]:
        state["loaded"] = True
        window.present()
        say("ready")


view.connect("load-changed", loaded)
page = PAGE.replace('id="%s"' % autofocus, 'id="%s" autofocus' % autofocus) if autofocus else PAGE
view.load_html(page, "file:///sign-in/")
if autofocus:
    view.grab_focus()


def evaluate(script, then):
    def done(_view, result):
        try:
            value = view.run_javascript_finish(result).get_js_value()
            then(value.to_string() if value.is_string() else None)
        except GLib.Error:
            then(None)

    view.run_javascript(script, None, done)


def click_at(answer):
    # "x y" of the field's middle in the view's coordinates.
    if not answer:
        state["clicked"] = False
        return
    x, y = (float(part) for part in answer.split())
    origin = view.get_window().get_origin()
    subprocess.run(["xdotool", "mousemove", str(int(origin.x + x)), str(int(origin.y + y)), "click", "1"], check=False)
    state["clicked"] = True


def check():
    field = state["field"]
    if field is None:
        return True
    if not state["clicked"]:
        state["clicked"] = True
        window.present()
        evaluate(
            "(() => { const r = document.getElementById('%s').getBoundingClientRect();"
            " return (r.left + r.width / 2) + ' ' + (r.top + r.height / 2); })()" % field,
            click_at,
        )
        return True

    def focused(answer):
        if state["field"] != field:
            return
        if answer == field and view.has_focus():
            state["field"] = None
            say("focused " + field)
        else:
            state["clicked"] = False

    evaluate("document.activeElement ? document.activeElement.id : ''", focused)
    return True


def take(line):
    if line in ("password", "plain"):
        state["field"] = line
        state["clicked"] = False


GLib.timeout_add(200, check)
read_lines(take, Gtk.main_quit)
Gtk.main()
