// Every section of the settings at larger text, in the window at its smallest: the column may
// grow taller and scroll, but nothing in it is wider than what shows of it, no text is cut,
// and a row's title keeps room for its words beside or above its control.
#include "app/look/look.h"
#include "app/look/surfaces.h"
#include "app/settings/excluded_app_row.h"
#include "app/settings/preferences_view.h"
#include "app/settings/privacy_section.h"
#include "settings_fixture.h"
#include "support/app/demo_model.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>

namespace quillory {
namespace {

using Section = PreferencesView::Section;

class SettingsAtLargerText : public testing::ViewTest {
protected:
    void TearDown() override { Look::install(Look::FontChoice::fixed); }
};

QString described(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), label ? label->text() : widget->accessibleName());
}

// What the column shows cut: anything reaching past the right edge of what shows of it, a
// label narrower than its longest word (or, unwrapped, than its text), and a row's title
// squeezed into more lines than its words need beside a control.
QStringList cut(PreferencesView& view) {
    QStringList found;
    QScrollArea* scroll = view.scrollArea();
    QWidget* page = scroll->widget();
    const int shown = scroll->viewport()->width();
    if (page->width() > shown) found << QStringLiteral("the column is %1 wide in %2").arg(page->width()).arg(shown);
    for (QWidget* child : page->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(page) || child->width() == 0) continue;
        const QRect placed(child->mapTo(page, QPoint(0, 0)), child->size());
        if (placed.right() >= shown) {
            found << QStringLiteral("%1 reaches %2 of %3").arg(described(child)).arg(placed.right() + 1).arg(shown);
        }
        const auto* label = qobject_cast<const QLabel*>(child);
        if (!label || label->text().isEmpty()) continue;
        const int needed = label->wordWrap() ? label->minimumSizeHint().width() : label->sizeHint().width();
        if (label->width() < needed) found << QStringLiteral("%1 is %2 wide of %3").arg(described(label)).arg(label->width()).arg(needed);
    }
    for (Row* row : page->findChildren<Row*>()) {
        if (!row->isVisibleTo(page)) continue;
        const QLabel* title = row->titleLabel();
        const int lines = title->height() / QFontMetrics(title->font()).lineSpacing();
        if (lines > 2) found << QStringLiteral("%1 takes %2 lines").arg(described(title)).arg(lines);
    }
    return found;
}

TEST_F(SettingsAtLargerText, EverySectionFitsItsWidthAtTheSmallestWindow) {
    for (const qreal scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        Look::install(Look::FontChoice::fixed, scale);
        testing::DemoModel demo;
        PreferencesView view(demo.model());
        // The smallest the pane gets at any text size: its designed size, where the screen has
        // no room for more.
        view.setFixedSize(PreferencesView::paneWidth, PreferencesView::paneHeight);
        view.show();
        auto* privacy = static_cast<PrivacySection*>(view.sectionView(Section::privacy));
        ASSERT_TRUE(testing::spinUntil([&] {
            return std::all_of(privacy->excludedRows().begin(), privacy->excludedRows().end(),
                               [](ExcludedAppRow* row) { return row->isAnswered(); });
        }));
        for (const Section section : PreferencesView::allSections()) {
            SCOPED_TRACE(PreferencesView::rawValue(section).toStdString());
            view.setSection(section);
            demo.settle();
            QCoreApplication::processEvents();
            EXPECT_EQ(cut(view), QStringList());
            const QString name = QStringLiteral("settings_%1_text_%2").arg(PreferencesView::rawValue(section)).arg(scale);
            testing::snapshot(&view, name, 1);
            QWidget* page = view.scrollArea()->widget();
            if (page->height() > view.scrollArea()->viewport()->height()) testing::snapshot(page, name + "_whole", 1);
        }
    }
}

}  // namespace
}  // namespace quillory
