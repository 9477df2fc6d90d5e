// Pictures of the whole kit in light and dark, for a person to look at (never compared):
// <build>/snapshots/app_look/*.png.
#include "app/look/app_icon.h"
#include "app/look/card.h"
#include "app/look/fonts.h"
#include "app/look/hover_fill.h"
#include "app/look/label.h"
#include "app/look/surfaces.h"
#include "app/look/switch.h"
#include "app/look/symbols.h"
#include "app/look/tabular_digits.h"
#include "app/look/toolbar_icon_button.h"
#include "support/view_harness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <tuple>

namespace quillory {
namespace {

// Holds the check that each written snapshot is complete. The tests themselves only build pages of
// the kit's widgets and hand them to write().
class KitSnapshotTest : public testing::ViewTest {
protected:
    // Writes the pictures and checks that each is a whole picture of the widget.
    static void write(QWidget* widget, const QString& name) {
        const QStringList paths = testing::snapshot(widget, name);
        ASSERT_EQ(paths.size(), 2);
        for (const QString& path : paths) {
            QImageReader reader(path);
            // Each picture must be twice the widget's logical size: a 560-wide page gives an image
            // 1120 pixels wide, so a picture cut short fails here.
            EXPECT_EQ(reader.size(), widget->size() * 2) << path.toStdString();
        }
    }
};

// A window-coloured page with padding, holding a column.
QWidget* page(QVBoxLayout*& column, int width) {
    // The caller owns the returned widget and gets its layout through column to fill. In the tests
    // a unique_ptr holds the page and deletes everything added to it.
    auto* widget = new QWidget;
    // With autoFillBackground and the Window role, the page paints its own window colour under the
    // panels.
    widget->setAutoFillBackground(true);
    widget->setBackgroundRole(QPalette::Window);
    widget->setFixedWidth(width);
    column = new QVBoxLayout(widget);
    // The panels' cards line up 24 in from the edges.
    column->setContentsMargins(24 - Panel::shadowRoom(), 20, 24 - Panel::shadowRoom(), 20);
    column->setSpacing(18);
    return widget;
}

// A seven-step horizontal slider, positions 0 to 6, set to the given step.
QSlider* slider(int value) {
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(0, 6);
    s->setValue(value);
    return s;
}

// A Switch in the given state; enabled = false gives the disabled look, as in the demo-mode row.
Switch* onOff(bool on, bool enabled = true) {
    auto* s = new Switch;
    s->setChecked(on);
    s->setEnabled(enabled);
    return s;
}

// Builds the settings page at the given width from three Panels. Recording holds switch and slider
// rows, Privacy holds a description and status notes, and an untitled panel holds the library's
// actions. A RowDivider sits between neighbouring rows.
QWidget* settingsPage(int width) {
    QVBoxLayout* column = nullptr;
    QWidget* widget = page(column, width);
    // std::nullopt leaves out an optional text. A Row here takes a title, an optional explaining
    // line and a control.
    column->addWidget(new Panel(QStringLiteral("Recording"), std::nullopt,
                                {new Row(QStringLiteral("Open at login"), std::nullopt, onOff(true)),
                                 new RowDivider,
                                 new Row(QStringLiteral("Resume after you return"),
                                         QStringLiteral("Recording paused by sleep, a locked screen or a switched user starts "
                                                        "again 1.5 seconds after you come back."),
                                         onOff(false)),
                                 new RowDivider,
                                 new RangeRow(QStringLiteral("Capture every"), QStringLiteral("30 seconds"),
                                              QStringLiteral("5 seconds"), QStringLiteral("5 minutes"), slider(3)),
                                 new RowDivider,
                                 new Row(QStringLiteral("Record in demo mode"), QStringLiteral("Not available in the sample library."),
                                         onOff(false, false))}));
    // The notes pair text with a symbol name and a colour role, here live, secondary or warning.
    // Two of them add a short status text, so each kind of note appears in the picture.
    column->addWidget(new Panel(
        QStringLiteral("Privacy"),
        QStringLiteral("Screenshots are kept only on this computer. Nothing is uploaded and there is no account."),
        {new Note(QStringLiteral("Screen recording is allowed"), QStringLiteral("checkmark.circle"), Palette::live),
         new RowDivider,
         new Note(QStringLiteral("Screenshots are encrypted with a key in this computer's keyring. A copy or a backup "
                                 "gives up no pictures."),
                  QStringLiteral("lock"), Palette::live),
         new RowDivider,
         new Note(QStringLiteral("Built-in Display"), QStringLiteral("display"), Palette::secondary, QStringLiteral("Captured")),
         new RowDivider,
         new Note(QStringLiteral("DELL U2720Q"), QStringLiteral("display.trianglebadge.exclamationmark"), Palette::warning,
                  QStringLiteral("Not captured")),
         new RowDivider,
         new Note(QStringLiteral("Ollama is not answering on 127.0.0.1:11434. Start it, then reopen this window."),
                  QStringLiteral("bolt.horizontal.circle"), Palette::warning)}));
    // setDefault marks this as the default push button, so the style can set it apart from the
    // plain Delete button below.
    auto* reveal = new QPushButton(QStringLiteral("Show in Files"));
    reveal->setDefault(true);
    column->addWidget(new Panel(std::nullopt, std::nullopt,
                                {new Row(QStringLiteral("Library"), QStringLiteral("~/.local/share/Quillory · 1.23 GB"), reveal),
                                 new RowDivider,
                                 new Row(QStringLiteral("Delete all history"), QStringLiteral("Removes every screenshot and its text."),
                                         new QPushButton(QStringLiteral("Delete All History…")))}));
    column->addStretch(1);
    return widget;
}

TEST_F(KitSnapshotTest, SettingsSurfaces) {
    // Each width gets its own picture, named with the width, e.g. settings_surfaces_340, so the
    // same panels can be compared at a wide and a narrow size.
    for (const int width : {560, 340}) {
        // A new page is built for each width. The unique_ptr deletes it, along with every panel
        // the layout made its child, at the end of each pass.
        std::unique_ptr<QWidget> widget(settingsPage(width));
        write(widget.get(), QStringLiteral("settings_surfaces_%1").arg(width));
    }
    // As most screens show it: one device pixel per logical pixel.
    std::unique_ptr<QWidget> widget(settingsPage(560));
    // Only the number of paths is checked for this scale-1 pair, because write() expects images
    // twice the widget's size.
    EXPECT_EQ(testing::snapshot(widget.get(), QStringLiteral("settings_surfaces_560_1x"), 1).size(), 2);
}

TEST_F(KitSnapshotTest, ToolbarButtonsCardsAndHover) {
    QVBoxLayout* column = nullptr;
    std::unique_ptr<QWidget> widget(page(column, 560));

    auto* toolbar = new QWidget;
    auto* buttons = new QHBoxLayout(toolbar);
    buttons->setContentsMargins(8, 4, 8, 4);
    buttons->setSpacing(2);
    // Each Spec sets one button: its symbol and help text, an optional tint role, whether it is
    // destructive, whether it is enabled and whether the picture shows it hovered.
    struct Spec {
        const char* symbol;
        const char* help;
        std::optional<ColorRole> tint;
        bool destructive;
        bool enabled;
        bool hovered;
    };
    // The two trash entries differ only in hover. The chevron and magnifier pairs each put a
    // disabled button beside an enabled one, so each state sits next to its counterpart.
    const Spec specs[] = {
        {"chevron.left", "Previous screenshot", std::nullopt, false, false, false},
        {"chevron.right", "Next screenshot", std::nullopt, false, true, false},
        {"arrow.up.left.and.arrow.down.right", "Enlarge screenshot", std::nullopt, false, true, true},
        {"text.viewfinder", "Hide recognized text", Palette::accent, false, true, false},
        {"doc.on.doc", "Copy image", std::nullopt, false, true, false},
        {"folder", "Show in Files", std::nullopt, false, true, false},
        {"trash", "Delete screenshot", std::nullopt, true, true, false},
        {"trash", "Delete screenshot", std::nullopt, true, true, true},
        {"minus.magnifyingglass", "Zoom out of the day", std::nullopt, false, false, false},
        {"plus.magnifyingglass", "Zoom into the day", std::nullopt, false, true, false},
        {"arrow.right.to.line", "Jump to now", std::nullopt, false, true, false},
    };
    QList<ToolbarIconButton*> hovered;
    for (const Spec& spec : specs) {
        auto* button = new ToolbarIconButton(QString::fromLatin1(spec.symbol), QString::fromLatin1(spec.help), std::nullopt,
                                             spec.tint, spec.destructive, {});
        button->setEnabled(spec.enabled);
        buttons->addWidget(button);
        // Hovered buttons are only collected here; they are hovered after the page has been
        // rendered once, below.
        if (spec.hovered) hovered << button;
    }
    // The trailing stretch keeps the buttons packed at the left instead of spread over the row.
    buttons->addStretch(1);
    column->addWidget(toolbar);

    // Cards of the shared radii, holding what their views hold.
    auto* cards = new QWidget;
    auto* cardRow = new QHBoxLayout(cards);
    // The side margins equal Panel::shadowRoom(), the same room page() takes off its margins.
    cardRow->setContentsMargins(Panel::shadowRoom(), 0, Panel::shadowRoom(), 8);
    cardRow->setSpacing(16);
    // Three cards with radii 12, 10 and 8 and the titles Answer, Session and Evidence; each body
    // text names its own radius.
    for (const auto& [radius, title] : {std::pair{12.0, "Answer"}, std::pair{10.0, "Session"}, std::pair{8.0, "Evidence"}}) {
        auto* content = new QWidget;
        auto* inner = new QVBoxLayout(content);
        inner->setContentsMargins(14, 12, 14, 12);
        inner->setSpacing(4);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(6);
        auto* symbol = new SymbolView(QStringLiteral("sparkles"), Palette::accent);
        symbol->setFont(Fonts::system(13));
        heading->addWidget(symbol);
        heading->addWidget(new Label(QString::fromLatin1(title), 13, QFont::DemiBold));
        heading->addStretch(1);
        inner->addLayout(heading);
        // arg(12.0) prints as 12, so the texts read Radius 12, Radius 10 and Radius 8.
        auto* body = new Label(QStringLiteral("Radius %1, with the half-point stroke and the soft shadow.").arg(radius), 12,
                               QFont::Normal, Palette::secondary);
        body->setWrapping(true);
        inner->addWidget(body);
        card(content, radius, Palette::controlBackground);
        // Equal stretch factors of 1 share the row's width evenly among the three cards.
        cardRow->addWidget(content, 1);
    }
    column->addWidget(cards);

    // Hover fills on sidebar-like rows; the second is hovered.
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    QWidget* hoveredRow = nullptr;
    // Three sidebar-like rows, each with a symbol, a label and, after a stretch, the same two
    // application icons at 16 by 16.
    for (const auto& [symbol, text] : {std::pair{"calendar", "Today"}, std::pair{"clock", "All history"},
                                       std::pair{"square.grid.2x2", "All applications"}}) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(10);
        auto* view = new SymbolView(QString::fromLatin1(symbol), Palette::secondary);
        view->setFont(Fonts::system(13));
        line->addWidget(view);
        line->addWidget(new Label(QString::fromLatin1(text), 13));
        line->addStretch(1);
        for (const auto& [id, name] : {std::pair{"org.mozilla.firefox", "Firefox"}, std::pair{"org.gnome.Nautilus", "Files"}}) {
            auto* icon = new AppIcon(QString::fromLatin1(id), QString::fromLatin1(name));
            icon->setFixedSize(16, 16);
            line->addWidget(icon);
        }
        // hoverFill with radius 6 gives each row its own fill, drawn when the pointer is over that
        // row.
        hoverFill(row, 6);
        rows->addWidget(row);
        if (!hoveredRow) hoveredRow = row;
    }
    column->addWidget(list);
    // The first render comes before any hover. The hover states are set next, and write() then
    // takes pictures that show them.
    Snapshot::render(widget.get());
    for (ToolbarIconButton* button : hovered) testing::hover(button);
    testing::hover(hoveredRow);
    write(widget.get(), QStringLiteral("buttons_cards_hover"));
}

// Lays out every name from Symbols::names() in three columns, each shown at 13 and 10 points with
// its name. Name i goes to row i / 3 and column i % 3, so the fifth name (i = 4) sits in row 1,
// column 1.
TEST_F(KitSnapshotTest, Symbols) {
    QVBoxLayout* column = nullptr;
    std::unique_ptr<QWidget> widget(page(column, 720));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    const QStringList names = Symbols::names();
    for (int i = 0; i < names.size(); ++i) {
        auto* cell = new QHBoxLayout;
        cell->setSpacing(8);
        // Indices that leave 3 after division by 7 (3, 10, 17 and so on) are tinted accent, so the
        // picture also shows tinted symbols.
        auto* symbol = new SymbolView(names[i], i % 7 == 3 ? Palette::accent : Palette::primary);
        symbol->setFont(Fonts::system(13));
        cell->addWidget(symbol);
        auto* small = new SymbolView(names[i], Palette::secondary);
        small->setFont(Fonts::system(10));
        cell->addWidget(small);
        cell->addWidget(new Label(names[i], 11, QFont::Normal, Palette::secondary));
        cell->addStretch(1);
        grid->addLayout(cell, i / 3, i % 3);
    }
    column->addLayout(grid);
    write(widget.get(), QStringLiteral("symbols"));
}

TEST_F(KitSnapshotTest, PaletteTypographyAndControls) {
    QVBoxLayout* column = nullptr;
    std::unique_ptr<QWidget> widget(page(column, 640));

    auto* swatches = new QGridLayout;
    swatches->setSpacing(8);
    // Twelve colour roles in four columns give three rows of swatches. Index 4, secondary, starts
    // the second row at row 1, column 0.
    const std::pair<const char*, ColorRole> colours[] = {
        {"background", Palette::background}, {"panel", Palette::panel},   {"raised", Palette::raised},
        {"hover", Palette::hover},           {"secondary", Palette::secondary}, {"accent", Palette::accent},
        {"live", Palette::live},             {"waiting", Palette::waiting}, {"edge", Palette::edge},
        {"lifted", Palette::lifted},         {"sidebar", Palette::sidebar}, {"red", Palette::red},
    };
    int index = 0;
    for (const auto& [name, role] : colours) {
        auto* swatch = new QWidget;
        swatch->setFixedSize(40, 24);
        // Each swatch is a 40 by 24 widget passed to card() with radius 6 and its own colour role.
        card(swatch, 6, role);
        auto* cell = new QHBoxLayout;
        cell->addWidget(swatch);
        cell->addWidget(new Label(QString::fromLatin1(name), 11, QFont::Normal, Palette::secondary));
        cell->addStretch(1);
        swatches->addLayout(cell, index / 4, index % 4);
        ++index;
    }
    auto* swatchBox = new QWidget;
    swatchBox->setLayout(swatches);
    // The left margin is Panel::shadowRoom(), as in the card row. A bottom margin of 6 sets the
    // swatches off from the type specimens.
    swatchBox->layout()->setContentsMargins(Panel::shadowRoom(), 0, 0, 6);
    column->addWidget(swatchBox);

    auto* type = new QVBoxLayout;
    type->setSpacing(4);
    const std::pair<const char*, Fonts::TextStyle> styles[] = {
        {"Title 1 — All history", Fonts::TextStyle::title1},  {"Title 2 — Tuesday, March 5", Fonts::TextStyle::title2},
        {"Title 3 — 128 screenshots", Fonts::TextStyle::title3}, {"Headline — Answer", Fonts::TextStyle::headline},
        {"Body — Search anything you've seen", Fonts::TextStyle::body},
        {"Callout — Fictional screens for exploring", Fonts::TextStyle::callout},
        {"Subheadline — Starts recording when you log in", Fonts::TextStyle::subheadline},
        {"Caption — 2:07 PM · Mail", Fonts::TextStyle::caption},
    };
    for (const auto& [text, style] : styles) {
        auto* label = new Label(QString::fromUtf8(text), 13);
        // Fonts::style replaces the 13-point font the Label was made with, so each line shows the
        // style its text names.
        label->setFont(Fonts::style(style));
        type->addWidget(label);
    }
    for (const char* digits : {"9:41 AM   11:11 AM   10:08 PM", "57%   100%   1,234,567 screenshots"}) {
        auto* label = new DigitLabel(QString::fromLatin1(digits));
        label->setFont(Fonts::system(13, QFont::Medium));
        label->setColor(Palette::accent);
        type->addWidget(label);
    }
    auto* mono = new Label(QStringLiteral("claude mcp add quillory -- '/usr/bin/quillory-mcp'"), 11);
    mono->setFont(Fonts::monospaced(11));
    type->addWidget(mono);
    column->addLayout(type);

    // Two columns by five rows: two text fields, then a combo box and a checkbox, then plain and
    // default buttons, then a disabled button beside a slider, and finally switches beside a list.
    auto* controls = new QGridLayout;
    controls->setHorizontalSpacing(12);
    controls->setVerticalSpacing(10);
    // One field is left empty to show its placeholder; the other holds text.
    auto* search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Search anything you've seen"));
    auto* filled = new QLineEdit(QStringLiteral("invoice"));
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("qwen3:4b · 2.5 GB"), QStringLiteral("llama3.2:3b · 2 GB")});
    auto* check = new QCheckBox(QStringLiteral("Show seconds"));
    check->setChecked(true);
    auto* normal = new QPushButton(QStringLiteral("Keep Recording"));
    auto* prominent = new QPushButton(QStringLiteral("Start recording"));
    prominent->setDefault(true);
    auto* disabled = new QPushButton(QStringLiteral("Check for Updates"));
    disabled->setEnabled(false);
    auto* range = slider(2);
    controls->addWidget(search, 0, 0);
    controls->addWidget(filled, 0, 1);
    controls->addWidget(combo, 1, 0);
    controls->addWidget(check, 1, 1);
    controls->addWidget(normal, 2, 0);
    controls->addWidget(prominent, 2, 1);
    controls->addWidget(disabled, 3, 0);
    controls->addWidget(range, 3, 1);
    auto* switches = new QHBoxLayout;
    switches->setSpacing(12);
    switches->addWidget(onOff(true));
    switches->addWidget(onOff(false));
    // The third switch is on but disabled.
    switches->addWidget(onOff(true, false));
    switches->addStretch(1);
    controls->addLayout(switches, 4, 0);
    auto* list = new QListWidget;
    // Thirty items are more than a 96-pixel-high list can show, so the picture includes its scroll
    // bar; row 1, the second item, is made current.
    for (int i = 1; i <= 30; ++i) list->addItem(QStringLiteral("Stretch of work %1").arg(i));
    list->setCurrentRow(1);
    list->setFixedHeight(96);
    controls->addWidget(list, 4, 1);
    column->addLayout(controls);
    write(widget.get(), QStringLiteral("palette_type_controls"));
}

// QMenu is a QWidget, so write() renders it like a page. It holds plain actions, one with a
// shortcut, a submenu entry, three checkable actions with symbol icons of which only Match System
// is checked, and a disabled item.
TEST_F(KitSnapshotTest, MenuAndToolTip) {
    QMenu menu;
    menu.addAction(QStringLiteral("Open Quillory"));
    menu.addAction(QStringLiteral("Capture Now"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    menu.addSeparator();
    auto* appearance = menu.addMenu(QStringLiteral("Appearance"));
    (void)appearance;
    for (const auto& [symbol, text, checked] : {std::tuple{"circle.lefthalf.filled", "Match System", true},
                                                std::tuple{"sun.max", "Light", false}, std::tuple{"moon", "Dark", false}}) {
        QAction* action = menu.addAction(Symbols::icon(QString::fromLatin1(symbol)), QString::fromLatin1(text));
        action->setCheckable(true);
        action->setChecked(checked);
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Pause for 1 Hour"))->setEnabled(false);
    menu.addAction(QStringLiteral("Quit Quillory"));
    write(&menu, QStringLiteral("menu"));
}

}  // namespace
}  // namespace quillory
