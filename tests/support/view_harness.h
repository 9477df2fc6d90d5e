// View tests: widgets built and rendered offscreen in the look of the application, with the
// fixed fonts (the same pictures on every machine), the light appearance and motion reduced.
//
//   class MyViewTest : public quillory::testing::ViewTest {};
//   TEST_F(MyViewTest, Looks) {
//       MyView view;
//       view.resize(480, 320);
//       snapshot(&view, "my_view");   // <build>/snapshots/<area>/my_view-light.png and -dark.png
//   }
//
// Snapshots are for a person to look at; tests never compare their pixels.
#pragma once

#include "app/look/look.h"
#include "app/look/snapshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdlib>

namespace quillory::testing {

// Installs the look with the fixed fonts for each suite; every test starts in the light
// appearance.
class ViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Look::install(Look::FontChoice::fixed); }
    void SetUp() override { Look::setAppearance(Appearance::light); }
};

// The folder of this test binary's pictures.
inline QString snapshotFolder() {
    const char* folder = std::getenv("QUILLORY_SNAPSHOT_DIR");
    return QString::fromLocal8Bit(folder && *folder ? folder : "snapshots");
}

// Writes the widget in light and dark under the snapshot folder; returns the two paths.
inline QStringList snapshot(QWidget* widget, const QString& name, qreal scale = 2) {
    return Snapshot::writeLightAndDark(widget, snapshotFolder() + QLatin1Char('/') + name, scale);
}

// The pointer entering and leaving a widget, as the window system would report it.
inline void hover(QWidget* widget) {
    const QPointF inside = QRectF(widget->rect()).center();
    QEnterEvent enter(inside, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &enter);
}
inline void unhover(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

}  // namespace quillory::testing
