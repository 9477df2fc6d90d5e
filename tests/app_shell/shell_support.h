// What the shell's tests share.
#pragma once

#include "app/shell/quillory_app.h"
#include "support/qt_print.h"

#include <QString>

#include <ostream>

// Texts in failure messages as text.

namespace quillory::testing {

// The application's options without a tray item (the offscreen platform has no tray).
inline QuilloryApp::Options withoutTray() {
    QuilloryApp::Options options;
    options.tray = false;
    return options;
}

}  // namespace quillory::testing
