#include "app/model/gui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace quillory::GuiThread {

void post(std::weak_ptr<const void> owner, std::function<void()> call) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owner = std::move(owner), call = std::move(call)] {
            if (!owner.expired()) call();
        },
        Qt::QueuedConnection);
}

}  // namespace quillory::GuiThread
