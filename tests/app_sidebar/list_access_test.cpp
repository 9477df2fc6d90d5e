// The results column and the filmstrip as a screen reader meets them: named lists whose
// current and selected item follow the selection, focus and selection events as it steps,
// items named with what a reader sees, and Return or Space enlarging the selection.
#include "app/model/app_model.h"
#include "app/views/workspace/history/filmstrip.h"
#include "app/views/workspace/results/result_rows.h"
#include "app/views/workspace/results/results_column.h"
#include "listed_library.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <string>

namespace quillory {
namespace {

class ListAccessTest : public testing::ViewTest {};

// The one selected item of the list as the bus reads it.
QAccessibleInterface* selectedItem(QListView* list) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
    if (!element || !element->tableInterface() || element->tableInterface()->selectedCellCount() != 1) return nullptr;
    return element->tableInterface()->selectedCells().value(0);
}

void focusList(QListView* list) {
    QApplication::setActiveWindow(list->window());
    list->setFocus(Qt::TabFocusReason);
}

// What each list shows of a memory, and the keys that step it.
struct ListCase {
    const char* name;
    QString accessibleName;
    std::function<QListView*(AppModel&, WorkspaceState&, std::unique_ptr<QWidget>&)> make;
    Qt::Key older;
};

const std::string& selected(AppModel& model) { return *model.selectedID(); }

std::vector<ListCase> lists() {
    return {
        {"results", QStringLiteral("Search results"),
         [](AppModel& model, WorkspaceState& state, std::unique_ptr<QWidget>& piece) {
             model.setQuery(QStringLiteral("sample"));
             auto* column = new ResultsColumn(model, state);
             piece.reset(column);
             column->resize(242, 700);
             column->show();
             return column->list();
         },
         Qt::Key_Down},
        {"filmstrip", QStringLiteral("Screenshots of the day"),
         [](AppModel& model, WorkspaceState& state, std::unique_ptr<QWidget>& piece) {
             auto* strip = new Filmstrip(model, state);
             piece.reset(strip);
             strip->resize(700, Filmstrip::height);
             strip->show();
             return strip->list();
         },
         Qt::Key_Left},
    };
}

TEST_F(ListAccessTest, TheCurrentItemFollowsTheSelectionAndTheBusHearsEachStep) {
    for (const ListCase& c : lists()) {
        SCOPED_TRACE(c.name);
        testing::DemoModel demo;
        AppModel& model = demo.model();
        WorkspaceState state;
        std::unique_ptr<QWidget> piece;
        QListView* list = c.make(model, state, piece);
        demo.advance(0.18);
        ASSERT_TRUE(model.selectedID());

        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::List);
        EXPECT_EQ(element->text(QAccessible::Name), c.accessibleName);

        // Shown: the selection is the list's current and only selected item.
        QAccessibleInterface* item = selectedItem(list);
        ASSERT_NE(item, nullptr);
        const Memory* memory = &model.memories()[static_cast<std::size_t>(model.positions().at(selected(model)))];
        EXPECT_TRUE(item->text(QAccessible::Name).startsWith(QString::fromStdString(memory->appName)));
        EXPECT_TRUE(item->state().selected);
        EXPECT_EQ(list->currentIndex(), list->selectionModel()->selectedIndexes().value(0));

        focusList(list);
        ASSERT_TRUE(list->hasFocus());
        const std::string before = selected(model);
        QTest::keyClick(list, c.older);
        ASSERT_NE(selected(model), before);
        memory = &model.memories()[static_cast<std::size_t>(model.positions().at(selected(model)))];

        // The step moves the list's current, selected and focused item with the selection.
        item = selectedItem(list);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->text(QAccessible::Name).startsWith(QString::fromStdString(memory->appName)));
        EXPECT_TRUE(item->state().focused);
        EXPECT_EQ(list->currentIndex(), list->selectionModel()->selectedIndexes().value(0));

        // A selection made elsewhere (the viewer, the day strip) moves the list too.
        model.setSelectedID(before);
        item = selectedItem(list);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(list->model()->data(list->currentIndex(), Qt::AccessibleTextRole).toString(),
                  item->text(QAccessible::Name));
    }
}

TEST_F(ListAccessTest, ReturnAndSpaceEnlargeTheSelection) {
    for (const ListCase& c : lists()) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(key));
            testing::DemoModel demo;
            AppModel& model = demo.model();
            WorkspaceState state;
            std::unique_ptr<QWidget> piece;
            QListView* list = c.make(model, state, piece);
            demo.advance(0.18);
            focusList(list);
            ASSERT_FALSE(model.showsEnlarged());
            QTest::keyClick(list, key);
            EXPECT_TRUE(model.showsEnlarged());
            }
    }
}

// A result is read as it is seen: the application, the time and the passage around the word.
TEST_F(ListAccessTest, AResultIsNamedWithItsPassage) {
    testing::DemoModel demo;
    AppModel& model = demo.model();
    WorkspaceState state;
    ResultsColumn column(model, state);
    column.resize(242, 700);
    column.show();
    model.setQuery(QStringLiteral("sample"));
    demo.advance(0.18);
    ASSERT_GT(column.rows()->rowCount(), 0);
    const Memory& first = model.memories().front();
    const QString name = column.rows()->data(column.rows()->index(0), Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(name.startsWith(QString::fromStdString(first.appName) + QStringLiteral(" at "))) << name.toStdString();
    EXPECT_TRUE(name.contains(QStringLiteral("sample"), Qt::CaseInsensitive)) << name.toStdString();
    EXPECT_LE(name.size(), 260);
}

}  // namespace
}  // namespace quillory
