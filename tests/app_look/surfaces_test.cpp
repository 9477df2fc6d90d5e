#include "app/look/surfaces.h"

#include "app/look/switch.h"
#include "app/look/symbols.h"
#include "app/look/tabular_digits.h"
#include "support/view_harness.h"

#include <QAccessible>
#include <QComboBox>
#include <QFontMetrics>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace quillory {
namespace {

class SurfacesTest : public testing::ViewTest {
protected:
    // Lays a surface out at a width, as a window of that width would, and returns its height.
    static int heightAt(QWidget& surface, int width) {
        QWidget window;
        window.setAttribute(Qt::WA_DontShowOnScreen);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        surface.setParent(&window);
        layout->addWidget(&surface, 0, Qt::AlignTop);
        window.resize(width, 400);
        window.show();
        layout->activate();
        const int height = surface.height();
        surface.setParent(nullptr);
        return height;
    }
};

const QString longText = QStringLiteral(
    "Learns where a caret, a clock or a spinner keeps moving and stops saving for those. Everything else is "
    "still saved, down to a one-character correction.");

// A subtitle, note or panel note that does not fit wraps onto further lines and makes its
// surface taller; none is cut short.
TEST_F(SurfacesTest, LongTextsWrapAndMakeTheirSurfaceTaller) {
    struct Case {
        const char* what;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"row subtitle", [] { return new Row(QStringLiteral("Skip small changes"), longText, new Switch); }},
        {"note", [] { return new Note(longText, QStringLiteral("info.circle"), Palette::secondary); }},
        {"note with trailing text",
         [] { return new Note(longText, QStringLiteral("display"), Palette::secondary, QStringLiteral("Captured")); }},
        {"panel note",
         [] { return new Panel(QStringLiteral("Displays"), longText, {new Row(QStringLiteral("Built-in"), std::nullopt, nullptr)}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> surface(c.make());
        const int wide = heightAt(*surface, 1400);
        const int narrow = heightAt(*surface, 320);
        const int narrower = heightAt(*surface, 220);
        EXPECT_GT(narrow, wide);
        EXPECT_GT(narrower, narrow);
        for (Label* label : surface->findChildren<Label*>()) {
            if (label->text() != longText) continue;
            EXPECT_TRUE(label->wordWrap());
            // All of its lines fit in the height it was given.
            heightAt(*surface, 220);
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        }
    }
}

TEST_F(SurfacesTest, ARowKeepsItsControlAtTheTrailingEdgeAndItsTitleAtTheLeadingInset) {
    auto* control = new Switch;
    Row row(QStringLiteral("Open at login"), QStringLiteral("Starts recording when you log in."), control);
    heightAt(row, 500);
    const QRect title = row.titleLabel()->geometry().translated(row.titleLabel()->parentWidget()->pos());
    EXPECT_EQ(title.left(), 14);
    EXPECT_EQ(control->geometry().right(), 500 - 14 - 1);
    // Vertically centred in the row.
    EXPECT_NEAR(control->geometry().center().y(), row.rect().center().y(), 1);
    // The switch is named by the row's title.
    EXPECT_EQ(control->accessibleName(), QStringLiteral("Open at login"));
}

// A screen reader hears the row's title beside the control's own words: a combo box is
// labelled by it (on Linux a combo box is named by its choice), a button keeps its text as its
// name with the title as description, a switch is named by it.
TEST_F(SurfacesTest, ARowsTitleLabelsItsControlForAssistiveTechnologies) {
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Every change"), QStringLiteral("Clear changes")});
    Row comboRow(QStringLiteral("What counts as a change"), std::nullopt, combo);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(combo);
    ASSERT_NE(element, nullptr);
    QStringList labels;
    for (const auto& [other, relation] : element->relations(QAccessible::Label)) labels << other->text(QAccessible::Name);
    EXPECT_EQ(labels, QStringList{QStringLiteral("What counts as a change")});

    auto* button = new QPushButton(QStringLiteral("Choose\u2026"));
    Row buttonRow(QStringLiteral("Add an application"), std::nullopt, button);
    element = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Choose\u2026"));
    EXPECT_EQ(element->text(QAccessible::Description), QStringLiteral("Add an application"));

    auto* toggle = new Switch;
    Row switchRow(QStringLiteral("Open at login"), std::nullopt, toggle);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Name), QStringLiteral("Open at login"));
}

TEST_F(SurfacesTest, APanelWithoutTitleOrNoteIsTheCardAlone) {
    Panel bare(std::nullopt, std::nullopt, {new Row(QStringLiteral("Record"), std::nullopt, new Switch)});
    EXPECT_EQ(bare.titleLabel(), nullptr);
    EXPECT_EQ(bare.noteLabel(), nullptr);
    EXPECT_EQ(bare.layout()->count(), 1);
    heightAt(bare, 400);
    EXPECT_EQ(bare.card()->geometry().top(), 0);
    EXPECT_EQ(bare.card()->geometry().left(), Panel::shadowRoom());

    Panel titled(QStringLiteral("Capture"), QStringLiteral("A note."), {new Row(QStringLiteral("Record"), std::nullopt, new Switch)});
    heightAt(titled, 400);
    // Seven points between the parts, and the texts inset from the card.
    EXPECT_EQ(titled.card()->geometry().top() - titled.titleLabel()->geometry().bottom() - 1, 7);
    EXPECT_EQ(titled.noteLabel()->geometry().top() - titled.card()->geometry().bottom() - 1, 7);
    EXPECT_EQ(titled.titleLabel()->geometry().left() + titled.titleLabel()->contentsMargins().left(),
              titled.card()->geometry().left() + 2);
}

// A note's symbol stays level with its first line however many lines follow.
TEST_F(SurfacesTest, ANotesSymbolStaysLevelWithTheFirstLine) {
    Note note(longText, QStringLiteral("exclamationmark.triangle"), Palette::warning, QStringLiteral("Not captured"));
    const int oneLine = heightAt(note, 2000);
    heightAt(note, 260);
    ASSERT_GT(note.height(), oneLine);
    const QRect symbol = note.symbolView()->geometry();
    const QRect text = note.textLabel()->geometry();
    EXPECT_EQ(symbol.top(), text.top());
    EXPECT_EQ(symbol.height(), QFontMetrics(note.textLabel()->font()).height());
    // The trailing text sits at the right end, level with the first line too.
    EXPECT_EQ(note.trailingLabel()->geometry().right(), note.width() - 14 - 1);
    EXPECT_LT(note.trailingLabel()->geometry().top(), text.top() + QFontMetrics(note.textLabel()->font()).height());
}

TEST_F(SurfacesTest, ARangeRowsValueKeepsItsWidthWhileDigitsChange) {
    auto* slider = new QSlider;
    RangeRow row(QStringLiteral("Capture every"), QStringLiteral("11 seconds"), QStringLiteral("5 s"),
                 QStringLiteral("5 min"), slider);
    heightAt(row, 400);
    const int width = row.findChild<DigitLabel*>()->sizeHint().width();
    for (const char* value : {"88 seconds", "10 seconds", "47 seconds"}) {
        row.setValue(QString::fromLatin1(value));
        EXPECT_EQ(row.findChild<DigitLabel*>()->sizeHint().width(), width) << value;
    }
    EXPECT_EQ(slider->accessibleName(), QStringLiteral("Capture every"));
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
}

}  // namespace
}  // namespace quillory
