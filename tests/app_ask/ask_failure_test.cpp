// The Ask lens when a question could not be searched (a damaged full-text index): it says so
// and why, and never that nothing in the history mentions the question.
#include "app/look/label.h"
#include "app/model/app_model.h"
#include "app/model/model_task.h"
#include "app/views/ask/answer_card.h"
#include "app/views/ask/ask_invitation.h"
#include "app/views/ask/ask_view.h"
#include "support/app/library_trouble.h"
#include "support/app/model_fixture.h"
#include "support/damaged_index.h"
#include "support/view_harness.h"

#include <QAccessible>

namespace quillory {
namespace {

class AskFailureTest : public testing::ViewTest {};

TEST_F(AskFailureTest, AQuestionThatCouldNotBeSearchedSaysWhyAndNothingElse) {
    testing::ModelFixture fixture;
    testing::fill(fixture.library(), 6);
    testing::damageSearchIndex(fixture.library());
    AppModel& model = fixture.start();
    AskView view(model, model.asker());
    view.resize(1015, 720);
    view.show();

    model.setQuestion(QStringLiteral("What did make test say?"));
    ModelTask::start([&model](CancelToken) { return model.ask(); });
    fixture.settle();
    ASSERT_EQ(model.askCount(), 1);

    EXPECT_TRUE(view.couldNotSearch()->isVisible());
    // Shown with breaks allowed inside the library's path, read as it is.
    EXPECT_EQ(QString(view.couldNotSearchReason()->text()).remove(QChar(0x200B)), *model.askFailure());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view.couldNotSearchReason())->text(QAccessible::Name),
              *model.askFailure());
    EXPECT_TRUE(view.couldNotSearchReason()->text().startsWith(
        QStringLiteral("The history database is damaged (the search index).")))
        << view.couldNotSearchReason()->text().toStdString();
    EXPECT_FALSE(view.nothingFound()->isVisible());
    EXPECT_FALSE(view.answerCard()->isVisible());
    EXPECT_FALSE(view.sourceLine()->isVisible());
    EXPECT_TRUE(view.cards().empty());

    // A question cleared clears what was said of the last one.
    model.setQuestion(QString());
    EXPECT_FALSE(view.couldNotSearch()->isVisible());
    EXPECT_TRUE(view.invitation()->isVisible());
}

}  // namespace
}  // namespace quillory
