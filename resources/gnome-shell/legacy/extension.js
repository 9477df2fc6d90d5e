// Entry point for GNOME Shell 43 and 44, which load extensions as legacy scripts.
'use strict';

const {Gio, GLib, Meta, Shell} = imports.gi;
const Main = imports.ui.main;

// @BODY@

class QuilloryExtension {
    constructor(extension) {
        this._metadata = extension.metadata;
        this._service = null;
    }

    enable() {
        this._service = new QuilloryService(this._metadata);
    }

    disable() {
        this._service?.destroy();
        this._service = null;
    }
}

function init(extension) {
    return new QuilloryExtension(extension);
}
