// The keys that work on the list while the owner types in the top bar's field.
#include "app/model/app_model.h"
#include "app/views/pictures/enlarged_sheet.h"
#include "app/views/workspace/top_bar/search_well.h"
#include "app/views/workspace/top_bar/top_bar.h"
#include "app/views/workspace/workspace_state.h"
#include "app/views/workspace/workspace_view.h"
#include "workspace_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QtTest/QTest>

namespace quillory {
namespace {

// X11's Caps Lock bit among the native modifiers: not a modifier to the keys.
constexpr quint32 capsLock = 0x2;

class SearchKeysTest : public testing::WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        QApplication::setActiveWindow(view_.get());
        view_->focusSearch();
        ASSERT_TRUE(field()->hasFocus());
        ASSERT_GE(model().memories().size(), 3u);
    }

    QLineEdit* field() { return view_->topBar()->searchWell()->field(); }
    int selectedIndex() {
        const auto id = model().selectedID();
        return id ? model().positions().at(*id) : -1;
    }
    // A key as the window system delivers it to the focused field.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 native = 0) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, 0, native);
        QApplication::sendEvent(field(), &event);
    }
};

TEST_F(SearchKeysTest, ArrowsStepTheSelectionWhateverCapsLockAndTheKeypadSay) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        quint32 native;
        int moved;  // positions toward older screenshots; 0: the key passed on
    };
    const Case cases[] = {
        {"down", Qt::Key_Down, Qt::NoModifier, 0, 1},
        {"up", Qt::Key_Up, Qt::NoModifier, 0, -1},
        {"down from the keypad", Qt::Key_Down, Qt::KeypadModifier, 0, 1},
        {"up with Caps Lock on", Qt::Key_Up, Qt::NoModifier, capsLock, -1},
        {"down with Shift", Qt::Key_Down, Qt::ShiftModifier, 0, 0},
        {"up with Ctrl", Qt::Key_Up, Qt::ControlModifier, 0, 0},
        {"down with Alt", Qt::Key_Down, Qt::AltModifier, 0, 0},
        {"up with Meta", Qt::Key_Up, Qt::MetaModifier, 0, 0},
    };
    QTest::keyClicks(field(), QStringLiteral("sample"));
    demo_.advance(0.18);
    ASSERT_GE(model().memories().size(), 3u);
    field()->setCursorPosition(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model().setSelectedID(model().memories()[1].id);
        press(c.key, c.modifiers, c.native);
        EXPECT_EQ(selectedIndex(), 1 + c.moved);
        // A key that was taken leaves the caret where it was.
        if (c.moved != 0) {
            EXPECT_EQ(field()->cursorPosition(), 1);
        }
        EXPECT_TRUE(field()->hasFocus());
    }
}

TEST_F(SearchKeysTest, ReturnEnlargesOnlyWithASelection) {
    model().setSelectedID(std::nullopt);
    press(Qt::Key_Return);
    EXPECT_FALSE(model().showsEnlarged());
    model().setSelectedID(model().memories()[0].id);
    press(Qt::Key_Return);
    EXPECT_TRUE(model().showsEnlarged());
    EXPECT_NE(view_->enlargedSheet(), nullptr);
}

// Return right after typing, before the list of what was typed is read: the selection is still
// the one of the list before. The first screenshot found is enlarged once the list is there;
// a search that finds nothing, or text typed on after Return, opens nothing.
TEST_F(SearchKeysTest, ReturnRightAfterTypingWaitsForTheListOfWhatWasTyped) {
    struct Case {
        const char* typed;
        const char* typedAfterReturn;
        bool enlarges;
    };
    const Case cases[] = {
        {"Builder", "", true},
        {"zebra", "", false},
        {"Builder", " sample", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + "|" + c.typedAfterReturn);
        const std::string before = *model().selectedID();
        QTest::keyClicks(field(), QString::fromUtf8(c.typed));
        press(Qt::Key_Return);
        EXPECT_FALSE(model().showsEnlarged()) << "enlarged the screenshot selected before the search";
        QTest::keyClicks(field(), QString::fromUtf8(c.typedAfterReturn));
        demo_.advance(0.18);
        ASSERT_EQ(model().query(), QString::fromUtf8(c.typed) + QString::fromUtf8(c.typedAfterReturn));
        if (*c.typedAfterReturn) {
            ASSERT_FALSE(model().memories().empty()) << "the text typed on finds screenshots";
        }
        EXPECT_EQ(model().showsEnlarged(), c.enlarges);
        if (c.enlarges) {
            ASSERT_FALSE(model().memories().empty());
            EXPECT_EQ(model().selectedID(), model().memories().front().id);
            EXPECT_NE(model().selectedID(), before);
            ASSERT_NE(view_->enlargedSheet(), nullptr);
            EXPECT_EQ(view_->enlargedSheet()->shownID(), model().selectedID());
        } else {
            EXPECT_EQ(view_->enlargedSheet(), nullptr);
        }
        model().setShowsEnlarged(false);
        demo_.settle();
        field()->clear();
        model().setQuery({});
        demo_.advance(0.18);
        view_->focusSearch();
    }
}

TEST_F(SearchKeysTest, EscapeEmptiesASearchAndOtherwisePassesOn) {
    QTest::keyClicks(field(), QStringLiteral("sample"));
    ASSERT_EQ(model().query(), QStringLiteral("sample"));
    press(Qt::Key_Escape);
    EXPECT_EQ(model().query(), QString());
    EXPECT_EQ(field()->text(), QString());
    // With nothing to empty the key goes on to the field (and whatever is behind it).
    bool reachedWindow = false;
    QAction escape(view_.get());
    escape.setShortcut(Qt::Key_Escape);
    view_->addAction(&escape);
    QObject::connect(&escape, &QAction::triggered, [&] { reachedWindow = true; });
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_TRUE(reachedWindow);
}

TEST_F(SearchKeysTest, InTheAskLensEveryKeyIsTheField) {
    model().setLens(Lens::ask);
    model().setSelectedID(model().memories()[1].id);
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    EXPECT_EQ(selectedIndex(), 1);
    press(Qt::Key_Return);
    EXPECT_FALSE(model().showsEnlarged());
}

TEST_F(SearchKeysTest, KeysPassOnWhenTheFieldIsNotBeingEdited) {
    model().setSelectedID(model().memories()[1].id);
    // The window is not the active one (another window of the application is).
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    press(Qt::Key_Down);
    EXPECT_EQ(selectedIndex(), 1);
    // Removed when the window leaves the screen.
    QApplication::setActiveWindow(view_.get());
    view_->hide();
    press(Qt::Key_Down);
    EXPECT_EQ(selectedIndex(), 1);
}

// Ctrl+Left and Ctrl+Right: word moves in the field while it has the focus, the window's
// previous/next commands everywhere else.
TEST_F(SearchKeysTest, CtrlArrowsMoveByWordsInTheFieldAndStepElsewhere) {
    int previous = 0;
    QAction previousScreenshot(view_.get());
    previousScreenshot.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    view_->addAction(&previousScreenshot);
    QObject::connect(&previousScreenshot, &QAction::triggered, [&] { ++previous; });

    field()->setText(QStringLiteral("quarterly report"));
    field()->end(false);
    QTest::keyClick(field(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(field()->cursorPosition(), 10);
    EXPECT_EQ(previous, 0);

    view_->setFocus();
    field()->clearFocus();
    ASSERT_FALSE(field()->hasFocus());
    QTest::keyClick(view_.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(previous, 1);
}

TEST_F(SearchKeysTest, CtrlFFocusesTheFieldFromAnywhereInTheWindow) {
    field()->clearFocus();
    view_->setFocus();
    ASSERT_FALSE(view_->state().searchFocused());
    QTest::keyClick(view_.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(field()->hasFocus());
    EXPECT_TRUE(view_->state().searchFocused());
}

}  // namespace
}  // namespace quillory
