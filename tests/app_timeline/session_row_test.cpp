// The session row: how it words lengths, counts and its sentence, when it is highlighted, and
// what its application and keyword chips do to the model.
#include "app/look/palette.h"
#include "app/model/app_model.h"
#include "app/views/timeline/session_card.h"
#include "app/views/timeline/session_chips.h"
#include "app/views/timeline/session_row.h"
#include "stretches.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QtTest/QTest>

#include <cmath>
#include <limits>

namespace quillory {
namespace {

using testing::stretch;
using testing::thursday;

// Seconds are rounded to whole seconds, halves away from zero, and then cut down to whole minutes.
// So 59.4 becomes 59 s, "under a minute", and 59.5 becomes 60 s, "1 min". 119 s is still "1 min",
// and 3659 s is 60 minutes, shown as "1 h" with no zero minutes. Hours never fold into days:
// 259,260 s reads "72 h 1 min". Zero, negative and NaN inputs all read "under a minute".
TEST(SessionRowWording, LengthsOfTime) {
    const std::pair<double, const char*> cases[] = {
        {59.4, "under a minute"}, {59.5, "1 min"},       {119, "1 min"},   {119.5, "2 min"},
        {3599, "59 min"},         {3600, "1 h"},         {3659, "1 h"},    {3660, "1 h 1 min"},
        {9000, "2 h 30 min"},     {0, "under a minute"}, {-1, "under a minute"},
        {-3600, "under a minute"}, {86'400 * 3 + 60, "72 h 1 min"},
        // Halves round away from zero: -59.5 is -60, still under a minute.
        {-59.5, "under a minute"},
        {std::numeric_limits<double>::quiet_NaN(), "under a minute"},
    };
    for (const auto& [seconds, wording] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(SessionRow::spell(seconds), QString::fromUtf8(wording));
    }
}

// An empty query words the count as screenshots, and any non-empty query, even a lone blank, words
// it as matches. The singular form is used only for exactly 1, and thousands are grouped with
// commas.
TEST(SessionRowWording, Counts) {
    struct Case {
        std::int64_t count;
        const char* query;
        const char* label;
    };
    const Case cases[] = {
        {1, "", "1 screenshot"},          {2, "", "2 screenshots"},    {1234, "", "1,234 screenshots"},
        {1, "invoice", "1 match"},        {1234, "invoice", "1,234 matches"},
        // Any search text counts, blanks included.
        {7, " ", "7 matches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SessionRow::countLabel(c.count, QString::fromUtf8(c.query)), QString::fromUtf8(c.label));
    }
}

// Times read as ICU writes them in English, with a narrow no-break space before AM and PM.
TEST(SessionRowWording, TheSpokenSentence) {
    // The sentence runs start time, then the length when there is one, then up to three
    // applications joined with a serial "and", then the count. Then come the first two titles
    // after "on", or, only when there are no titles, every keyword after "about". The last case
    // requires text such as "%1" in a title to pass through unchanged.
    struct Case {
        const char* name;
        Session session;
        const char* query;
        const char* sentence;
    };
    const Case cases[] = {
        {"length, two applications, titles",
         stretch(thursday(9, 5), thursday(10, 17), 43, {"A", "B"}, {"T", "U"}, {"K"}), "",
         "9:05\u202FAM, 1 h 12 min in A and B, 43 screenshots, on T and U"},
        {"one screenshot with a keyword", stretch(thursday(14, 10), thursday(14, 10), 1, {"A"}, {}, {"K"}), "",
         "2:10\u202FPM in A, 1 screenshot, about K"},
        {"exactly a minute", stretch(thursday(9, 0), thursday(9, 1), 2, {"A"}), "", "9:00\u202FAM, 1 min in A, 2 screenshots"},
        {"just under a minute", stretch(thursday(9, 0), thursday(9, 0, 59.9), 2, {"A"}), "",
         "9:00\u202FAM in A, 2 screenshots"},
        {"three titles: two named, keywords left out",
         stretch(thursday(9, 0), thursday(9, 0, 30), 3, {"A"}, {"T", "U", "V"}, {"K", "L"}), "",
         "9:00\u202FAM in A, 3 screenshots, on T and U"},
        {"every keyword", stretch(thursday(9, 0), thursday(9, 0, 30), 3, {"A"}, {}, {"K", "L", "M", "N"}), "",
         "9:00\u202FAM in A, 3 screenshots, about K, L, M, and N"},
        {"four applications: three named", stretch(thursday(9, 0), thursday(9, 0, 30), 3, {"A", "B", "C", "D"}),
         "", "9:00\u202FAM in A, B, and C, 3 screenshots"},
        {"while searching", stretch(thursday(9, 0), thursday(9, 0, 30), 3, {"A"}), "word", "9:00\u202FAM in A, 3 matches"},
        {"a title that looks like a placeholder stays as it is",
         stretch(thursday(9, 0), thursday(9, 0, 30), 3, {"A"}, {"100%1 done"}), "",
         "9:00\u202FAM in A, 3 screenshots, on 100%1 done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SessionRow::spoken(c.session, QString::fromUtf8(c.query)), QString::fromUtf8(c.sentence));
    }
}

// A stretch of under a full minute, including 59.9 seconds, gives no length at all, so the line
// under the start time is left empty.
TEST(SessionRowWording, TheLengthUnderTheStartTime) {
    EXPECT_EQ(SessionRow::length(stretch(thursday(9, 0), thursday(9, 1), 2)), QStringLiteral("1 min"));
    EXPECT_EQ(SessionRow::length(stretch(thursday(9, 0), thursday(9, 0, 59.9), 2)), std::nullopt);
    EXPECT_EQ(SessionRow::length(stretch(thursday(9, 0), thursday(9, 0), 1)), std::nullopt);
}

// Five applications show four chips and "+1"; four show all and nothing more. Three titles show
// two and "and 1 more"; two titles give nothing extra.
TEST(SessionRowWording, MoreApplicationsAndTitles) {
    EXPECT_EQ(SessionCard::moreApps(stretch(0, 60, 5, {"A", "B", "C", "D", "E"})), QStringLiteral("+1"));
    EXPECT_EQ(SessionCard::moreApps(stretch(0, 60, 4, {"A", "B", "C", "D"})), std::nullopt);
    EXPECT_EQ(SessionCard::moreTitles(stretch(0, 60, 3, {"A"}, {"T", "U", "V"})), QStringLiteral("and 1 more"));
    EXPECT_EQ(SessionCard::moreTitles(stretch(0, 60, 3, {"A"}, {"T", "U"})), std::nullopt);
}

// Each test gets its own demo model, so selection and filters set in one test do not carry into
// the next.
class SessionRowTest : public testing::ViewTest {
protected:
    testing::DemoModel demo_;
    AppModel& model() { return demo_.model(); }
};

TEST_F(SessionRowTest, ItIsHighlightedWhileItHoldsTheSelectionBothEndsIncluded) {
    ASSERT_FALSE(model().memories().empty());
    // The first memory's timestamp anchors the cases, so stretches can be placed one second on
    // either side of it.
    const Memory selected = model().memories().front();
    model().setSelectedID(selected.id);
    const double t = selected.timestamp;
    struct Case {
        const char* name;
        double start;
        double end;
        bool holds;
    };
    const Case cases[] = {
        {"starts with it", t, t + 300, true},
        {"ends with it", t - 300, t, true},
        {"around it", t - 300, t + 300, true},
        {"just after it", t + 1, t + 300, false},
        {"just before it", t - 300, t - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRow row(stretch(c.start, c.end, 2), model());
        EXPECT_EQ(row.holdsSelection(), c.holds);
        // A row holding the selection fills with the accent at 8% opacity; otherwise it uses the
        // panel colour.
        EXPECT_EQ(row.card()->fill(), c.holds ? Palette::withOpacity(Palette::accent(), 0.08) : Palette::panel());
    }
    // Nothing selected: nothing highlighted, and the row follows the selection as it changes.
    SessionRow row(stretch(t, t + 300, 2), model());
    // The row is built before the selection changes, so it must react to the model's changes, not
    // just read the selection once when created.
    model().setSelectedID(std::nullopt);
    EXPECT_FALSE(row.holdsSelection());
    model().setSelectedID(selected.id);
    EXPECT_TRUE(row.holdsSelection());
}

TEST_F(SessionRowTest, TheCardFillsWithTheHoverColourUnderThePointer) {
    // The selection is cleared first, so its highlight cannot mask the hover fill.
    model().setSelectedID(std::nullopt);
    SessionRow row(stretch(thursday(9, 0), thursday(9, 30), 3), model());
    testing::showRow(row, 800);
    testing::hover(row.card());
    EXPECT_TRUE(row.card()->isHovering());
    EXPECT_EQ(row.card()->fill(), Palette::hover());
    testing::unhover(row.card());
    EXPECT_EQ(row.card()->fill(), Palette::panel());
}

TEST_F(SessionRowTest, FourApplicationChipsAtMost) {
    for (const std::vector<std::string>& apps : {std::vector<std::string>{"A", "B", "C", "D", "E"},
                                                 std::vector<std::string>{"A", "B", "C", "D"},
                                                 std::vector<std::string>{"A"}}) {
        SCOPED_TRACE(apps.size());
        SessionRow row(stretch(0, 60, 5, apps), model());
        const auto& chips = row.card()->appChips();
        // Chips follow the stretch's application order and stop at four, whatever the count beyond
        // that.
        ASSERT_EQ(chips.size(), std::min<std::size_t>(apps.size(), 4));
        for (std::size_t i = 0; i < chips.size(); ++i) EXPECT_EQ(chips[i]->app().name, apps[i]);
    }
}

// Clicking the chip sets the filter to its application, or clears the filter when that application
// is already chosen. A different application's filter is replaced, not cleared.
TEST_F(SessionRowTest, AnApplicationChipTogglesTheApplicationFilter) {
    struct Case {
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    // The chip is Mail's.
    const Case cases[] = {
        {std::nullopt, "Mail"},
        {"Mail", std::nullopt},
        {"Slack", "Mail"},
    };
    SessionRow row(stretch(0, 60, 2, {"Mail", "Slack"}), model());
    testing::showRow(row, 800);
    AppChip* chip = row.card()->appChips().front();
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Show only Mail"));
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Show only Mail"));
    for (const Case& c : cases) {
        // value_or only names the case in the trace; "none" is never passed to the model.
        SCOPED_TRACE(c.before.value_or("none"));
        model().setAppFilter(c.before);
        QTest::mouseClick(chip, Qt::LeftButton);
        EXPECT_EQ(model().appFilter(), c.after);
    }
}

TEST_F(SessionRowTest, AKeywordChipSearchesForItsWord) {
    SessionRow row(stretch(thursday(9, 0), thursday(9, 1), 2, {"Mail"}, {}, {"invoice", "roadmap"}), model());
    testing::showRow(row, 800);
    // A different query is set first, so the click must replace it rather than only fill an empty
    // one.
    model().setQuery(QStringLiteral("something else"));
    KeywordChip* chip = row.card()->keywordChips().at(1);
    // The tooltip wraps the word in typographic quotes, while the accessible name leaves them out.
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Search for “roadmap”"));
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Search for roadmap"));
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(model().query(), QStringLiteral("roadmap"));
    // The count now says matches, and so does the sentence.
    EXPECT_EQ(row.accessibleName(), QString::fromUtf8("9:00\u202FAM, 1 min in Mail, 2 matches, about invoice and roadmap"));
}

TEST_F(SessionRowTest, KeywordChipsThatDoNotFitAreLeftOut) {
    const std::vector<std::string> keywords{"internationalisation", "accessibility", "responsiveness", "documentation"};
    SessionRow row(stretch(0, 60, 2, {"Mail"}, {}, keywords), model());
    // Wide: every chip shows.
    testing::showRow(row, 900);
    // At 900 wide all four long keywords fit, so any hidden chip here means the layout dropped one
    // it had room for.
    for (KeywordChip* chip : row.card()->keywordChips()) EXPECT_TRUE(chip->isVisibleTo(&row)) << chip->keyword().toStdString();
    // Narrow: the chips that would run past the card are left out, the ones before them stay.
    testing::showRow(row, 360);
    // The chips stay in the list when hidden, so front and back still name the first and the last
    // keyword.
    const auto& chips = row.card()->keywordChips();
    EXPECT_TRUE(chips.front()->isVisibleTo(&row));
    EXPECT_FALSE(chips.back()->isVisibleTo(&row));
    for (KeywordChip* chip : chips) {
        if (chip->isVisibleTo(&row)) {
            // Every visible chip must end within the card's inner edge, its width minus the
            // padding.
            EXPECT_LE(chip->geometry().right(), row.card()->width() - SessionCard::padding);
        }
    }
    // Narrower than the first chip: it is shortened to the card.
    testing::showRow(row, 200);
    // The first chip is never dropped, even at 200 wide; it is shortened to fit instead.
    EXPECT_TRUE(chips.front()->isVisibleTo(&row));
    EXPECT_LE(chips.front()->geometry().right(), row.card()->width() - SessionCard::padding);
}

TEST_F(SessionRowTest, ThreeTitlesShowTwoAndHowManyMore) {
    SessionRow row(stretch(0, 60, 2, {"Mail"}, {"Inbox", "Drafts", "Sent"}, {"invoice"}), model());
    // Height is measured with heightForWidth at 800, so no widget has to be shown.
    const int withMore = row.heightForWidth(800);
    SessionRow two(stretch(0, 60, 2, {"Mail"}, {"Inbox", "Drafts"}, {"invoice"}), model());
    // "and 1 more" takes a line of its own.
    EXPECT_GT(withMore, two.heightForWidth(800));
    // Only the first two titles reach the sentence, even though the row shows how many more there
    // are.
    EXPECT_TRUE(row.accessibleName().endsWith(QStringLiteral(", on Inbox and Drafts")));
}

TEST_F(SessionRowTest, ApplicationNamesGiveWayOnANarrowCard) {
    // Two long names and three short ones at 520 wide force the layout to shrink some chips.
    SessionRow row(stretch(0, 60, 2, {"An application with a very long name", "Another application named at length",
                                      "Mail", "Slack", "Notes"}),
                   model());
    testing::showRow(row, 520);
    const auto& chips = row.card()->appChips();
    int right = 0;
    // The rightmost edge of any chip is taken, since shortened chips may not be in the order of
    // their right edges.
    for (AppChip* chip : chips) right = std::max(right, chip->geometry().right());
    // The chips, "+1", "·" and the count stay inside the card.
    EXPECT_LT(right, row.card()->width() - SessionCard::padding);
    // The long first name is shortened below its natural width, while a short name such as Mail
    // keeps its full width.
    EXPECT_LT(chips.front()->width(), chips.front()->naturalWidth());
    EXPECT_EQ(chips[2]->width(), chips[2]->naturalWidth()) << "short names keep their width";
}

}  // namespace
}  // namespace quillory
