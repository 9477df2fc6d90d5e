// Entry point for GNOME Shell 45 and later, which load extensions as modules.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

// @BODY@

export default class QuilloryExtension extends Extension {
    enable() {
        this._service = new QuilloryService(this.metadata);
    }

    disable() {
        this._service?.destroy();
        this._service = null;
    }
}
