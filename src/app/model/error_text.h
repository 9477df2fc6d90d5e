// The text an owner reads for a failure the model caught.
#pragma once

#include "core/store/store_error.h"

#include <QCoreApplication>
#include <QString>

#include <exception>

namespace quillory {

// A database another program holds, in the owner's language: not damage, and nothing lost.
inline QString heldDatabaseText() {
    return QCoreApplication::translate("AppModel", "Another program is holding the history database. Nothing in it is "
                                                   "lost; Quillory can use it again once that program lets go of it.");
}

// The store's message in full (a NUL quoted in it included), a held database in the owner's
// language; any other error's what().
inline QString described(const std::exception& error) {
    if (const auto* store = dynamic_cast<const StoreError*>(&error)) {
        return store->isHeld() ? heldDatabaseText() : QString::fromStdString(store->message());
    }
    return QString::fromStdString(error.what());
}

}  // namespace quillory
