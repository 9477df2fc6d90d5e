// Quillory's screen service inside GNOME Shell. GNOME gives ordinary programs no way to know
// which window is in front or what else is on screen, so this extension tells the installed
// Quillory program (and nothing else) over the session bus:
//   - the windows on screen, front to back, with the application the shell's window tracker
//     gives each (and the sandboxed id of a Flatpak), title, monitor, frame, minimised state
//     and focus, and the X window of an X11 client's;
//   - whether the shell shows something modal of its own (a polkit or keyring prompt, the
//     overview, the lock screen): these are drawn by the shell and belong to no window;
//   - whether the screen shield is locked;
//   - a picture of one monitor, taken inside the shell and written as PNG into a pipe the
//     caller hands over (nothing is written to a file, the screen does not flash), leaving
//     out the windows of the process the caller names (Quillory's own);
//   - the focus and lock changes, sent to the callers that asked for them and to no one else.
//
// Every call is answered only when the calling process runs the executable named by the
// "quillory-executable" key of metadata.json (its /proc/<pid>/exe, the pid as the bus daemon
// tells it). The two entry points (extension.js for the old loading and for modules) wrap
// this body; it expects Gio, GLib, Meta, Shell and Main in scope.

const QUILLORY_BUS_NAME = 'org.quillory.Shell';
const QUILLORY_OBJECT_PATH = '/org/quillory/Shell';
const QUILLORY_INTERFACE = 'org.quillory.Shell';

const QUILLORY_INTERFACE_XML = `
<node>
  <interface name="org.quillory.Shell">
    <method name="Desktop">
      <arg type="aa{sv}" name="windows" direction="out"/>
      <arg type="aa{sv}" name="monitors" direction="out"/>
      <arg type="b" name="modal" direction="out"/>
      <arg type="b" name="locked" direction="out"/>
    </method>
    <method name="Screenshot">
      <arg type="h" name="pipe" direction="in"/>
      <arg type="i" name="monitor" direction="in"/>
      <arg type="i" name="leaveOut" direction="in"/>
      <arg type="aa{sv}" name="windowsBefore" direction="out"/>
      <arg type="aa{sv}" name="windowsAfter" direction="out"/>
      <arg type="b" name="modal" direction="out"/>
    </method>
    <method name="Subscribe"/>
    <signal name="FocusChanged">
      <arg type="a{sv}" name="window"/>
    </signal>
    <signal name="LockedChanged">
      <arg type="b" name="locked"/>
    </signal>
  </interface>
</node>`;

function quilloryVariantMap(fields) {
    const map = {};
    for (const [key, [type, value]] of Object.entries(fields))
        map[key] = new GLib.Variant(type, value);
    return map;
}

// Whether the window is an X11 client's (XWayland's), and its X window, which its description
// names ("0x..."); 0 where it names none.
function quilloryXWindow(win) {
    if (win.get_client_type() !== Meta.WindowClientType.X11)
        return [false, 0];
    const id = parseInt(win.get_description() || '', 16);
    return [true, Number.isSafeInteger(id) && id > 0 && id <= 0xffffffff ? id : 0];
}

function quilloryDescribeWindow(win, tracker, workspace) {
    const app = tracker.get_window_app(win);
    const trackerId = app && !app.is_window_backed() ? app.get_id() || '' : '';
    const frame = win.get_frame_rect();
    const onWorkspace = win.is_on_all_workspaces() || win.get_workspace() === workspace;
    const [x11, xwindow] = quilloryXWindow(win);
    return quilloryVariantMap({
        id: ['t', win.get_id()],
        app: ['s', trackerId],
        sandboxed: ['s', win.get_sandboxed_app_id() || ''],
        gtk: ['s', win.get_gtk_application_id() || ''],
        class: ['s', win.get_wm_class() || ''],
        instance: ['s', win.get_wm_class_instance() || ''],
        pid: ['i', win.get_pid()],
        x11: ['b', x11],
        xwindow: ['u', xwindow],
        title: ['s', win.get_title() || ''],
        type: ['i', win.get_window_type()],
        monitor: ['i', win.get_monitor()],
        x: ['i', frame.x],
        y: ['i', frame.y],
        width: ['i', frame.width],
        height: ['i', frame.height],
        minimized: ['b', !!win.minimized],
        shown: ['b', onWorkspace && win.showing_on_its_workspace()],
        focus: ['b', win === global.display.focus_window],
        managed: ['b', !win.is_override_redirect()],
    });
}

function quilloryWindows() {
    const tracker = Shell.WindowTracker.get_default();
    const workspace = global.workspace_manager.get_active_workspace();
    const list = [];
    const actors = global.get_window_actors();  // bottom to top
    for (let i = actors.length - 1; i >= 0; --i) {
        const win = actors[i].get_meta_window();
        if (win)
            list.push(quilloryDescribeWindow(win, tracker, workspace));
    }
    return list;
}

function quilloryMonitors() {
    const display = global.display;
    const list = [];
    for (let i = 0; i < display.get_n_monitors(); ++i) {
        const geometry = display.get_monitor_geometry(i);
        list.push(quilloryVariantMap({
            index: ['i', i],
            x: ['i', geometry.x],
            y: ['i', geometry.y],
            width: ['i', geometry.width],
            height: ['i', geometry.height],
            primary: ['b', i === display.get_primary_monitor()],
        }));
    }
    return list;
}

function quilloryLocked() {
    const shield = Main.screenShield;
    return !!(Main.sessionMode.isLocked || (shield && (shield.locked || shield.active)));
}

// Anything the shell shows over the windows with the keyboard to itself: its prompts and
// dialogs, the overview, the lock screen.
function quilloryModal() {
    return Main.modalCount > 0 || quilloryLocked();
}

class QuilloryService {
    constructor(metadata) {
        this._executable = metadata['quillory-executable'] || '';
        this._allowed = new Map();  // unique bus name -> watch id
        this._subscribers = new Set();
        this._connection = Gio.DBus.session;
        this._object = Gio.DBusExportedObject.wrapJSObject(QUILLORY_INTERFACE_XML, this);
        this._object.export(this._connection, QUILLORY_OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(this._connection, QUILLORY_BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
        this._focusId = global.display.connect('notify::focus-window', () => this._focusChanged());
        this._locked = quilloryLocked();
        this._lockIds = [];
        if (Main.screenShield) {
            for (const signal of ['locked-changed', 'active-changed'])
                this._lockIds.push([Main.screenShield, Main.screenShield.connect(signal, () => this._lockChanged())]);
        }
        this._lockIds.push([Main.sessionMode, Main.sessionMode.connect('updated', () => this._lockChanged())]);
    }

    destroy() {
        global.display.disconnect(this._focusId);
        for (const [source, id] of this._lockIds)
            source.disconnect(id);
        for (const watch of this._allowed.values())
            Gio.bus_unwatch_name(watch);
        this._allowed.clear();
        this._subscribers.clear();
        Gio.bus_unown_name(this._nameId);
        this._object.unexport();
    }

    // Calls `answer` when the caller runs the Quillory executable; refuses the call otherwise.
    _whenAllowed(invocation, answer) {
        const sender = invocation.get_sender();
        if (this._allowed.has(sender)) {
            answer();
            return;
        }
        this._connection.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
            'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]), new GLib.VariantType('(u)'),
            Gio.DBusCallFlags.NONE, -1, null, (connection, result) => {
                let executable = null;
                try {
                    const [pid] = connection.call_finish(result).deep_unpack();
                    executable = GLib.file_read_link(`/proc/${pid}/exe`);
                } catch (e) {
                    executable = null;
                }
                if (!this._executable || executable !== this._executable) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                        'Only Quillory may ask this.');
                    return;
                }
                if (!this._allowed.has(sender)) {
                    // A unique name stays with its connection: forget it when it leaves.
                    this._allowed.set(sender, Gio.bus_watch_name_on_connection(this._connection, sender,
                        Gio.BusNameWatcherFlags.NONE, null, () => this._forget(sender)));
                }
                answer();
            });
    }

    _forget(sender) {
        const watch = this._allowed.get(sender);
        if (watch !== undefined)
            Gio.bus_unwatch_name(watch);
        this._allowed.delete(sender);
        this._subscribers.delete(sender);
    }

    DesktopAsync(params, invocation) {
        this._whenAllowed(invocation, () => {
            invocation.return_value(new GLib.Variant('(aa{sv}aa{sv}bb)',
                [quilloryWindows(), quilloryMonitors(), quilloryModal(), quilloryLocked()]));
        });
    }

    ScreenshotAsync(params, invocation) {
        this._whenAllowed(invocation, () => this._screenshot(params, invocation));
    }

    SubscribeAsync(params, invocation) {
        this._whenAllowed(invocation, () => {
            this._subscribers.add(invocation.get_sender());
            invocation.return_value(null);
        });
    }

    _screenshot([pipeIndex, monitor, leaveOut], invocation) {
        const fds = invocation.get_message().get_unix_fd_list();
        let stream = null;
        try {
            stream = new Gio.UnixOutputStream({fd: fds.get(pipeIndex), close_fd: true});
        } catch (e) {
            invocation.return_dbus_error('org.freedesktop.DBus.Error.InvalidArgs', 'No pipe to write to.');
            return;
        }
        if (quilloryLocked()) {
            stream.close(null);
            invocation.return_dbus_error('org.quillory.Shell.Error.Locked', 'The screen is locked.');
            return;
        }
        if (monitor < 0 || monitor >= global.display.get_n_monitors()) {
            stream.close(null);
            invocation.return_dbus_error('org.freedesktop.DBus.Error.InvalidArgs', 'No such monitor.');
            return;
        }
        // The windows left out are hidden only while the stage is painted for the picture: in a
        // Wayland session the shell paints it before screenshot_area() returns, and no frame
        // reaches the screen meanwhile. (On X11 it would wait for the next frame on screen.)
        if (!Meta.is_wayland_compositor()) {
            stream.close(null);
            invocation.return_dbus_error('org.quillory.Shell.Error.Failed',
                'Quillory takes pictures through GNOME Shell only in a Wayland session.');
            return;
        }
        const before = quilloryWindows();
        let modal = quilloryModal();
        const geometry = global.display.get_monitor_geometry(monitor);
        const shooter = new Shell.Screenshot();
        const hidden = [];
        for (const actor of global.get_window_actors()) {
            const win = actor.get_meta_window();
            if (leaveOut > 0 && win && win.get_pid() === leaveOut && actor.visible) {
                actor.hide();
                hidden.push(actor);
            }
        }
        try {
            this._shoot(shooter, geometry, stream, invocation, before, modal);
        } finally {
            for (const actor of hidden)
                actor.show();
        }
    }

    _shoot(shooter, geometry, stream, invocation, before, modal) {
        shooter.screenshot_area(geometry.x, geometry.y, geometry.width, geometry.height, stream,
            (source, result) => {
                let failure = null;
                try {
                    shooter.screenshot_area_finish(result);
                } catch (e) {
                    failure = e.message;
                }
                try {
                    stream.close(null);
                } catch (e) {
                    failure = failure || e.message;
                }
                if (failure) {
                    invocation.return_dbus_error('org.quillory.Shell.Error.Failed', failure);
                    return;
                }
                modal = modal || quilloryModal();
                invocation.return_value(new GLib.Variant('(aa{sv}aa{sv}b)', [before, quilloryWindows(), modal]));
            });
    }

    _emit(name, value) {
        for (const subscriber of this._subscribers) {
            try {
                this._connection.emit_signal(subscriber, QUILLORY_OBJECT_PATH, QUILLORY_INTERFACE, name, value);
            } catch (e) {
                this._forget(subscriber);
            }
        }
    }

    _focusChanged() {
        const win = global.display.focus_window;
        if (!win || this._subscribers.size === 0)
            return;
        const tracker = Shell.WindowTracker.get_default();
        const workspace = global.workspace_manager.get_active_workspace();
        this._emit('FocusChanged', new GLib.Variant('(a{sv})', [quilloryDescribeWindow(win, tracker, workspace)]));
    }

    _lockChanged() {
        const locked = quilloryLocked();
        if (locked === this._locked)
            return;
        this._locked = locked;
        this._emit('LockedChanged', new GLib.Variant('(b)', [locked]));
    }
}
