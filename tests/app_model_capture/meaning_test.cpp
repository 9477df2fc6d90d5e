// A kept screenshot is embedded when search by meaning is ready, unless the whole history
// was deleted while it was saved.
#include "capture_support.h"
#include "core/store/history_store_testing.h"
#include "fake_embedder.h"

namespace quillory {
namespace {

using testing::CaptureFixture;
using testing::FakeEmbedder;
using testing::windowOf;

using Outcome = PageAddressSource::Outcome;

// A library that holds one screenshot with its vector, so that search by meaning is ready.
class ReadyCapture {
public:
    ReadyCapture() {
        capture.fixture.ollama = ollama.endpoint();
        capture.fixture.settings->values["searchesByMeaning"] = true;
        capture.fixture.settings->values["embeddingModel"] = QStringLiteral("nomic");
        HistoryStore store(capture.fixture.library());
        const Memory old{"m0", capture.fixture.clock->now() - 3600, "Editor", "org.example.editor", "old", "m0.jpg", 10, "", ""};
        HistoryStoreTesting::insert(store, {old});
        store.saveEmbeddings({{old.id, Vector({0, 0, 0, 1})}}, "nomic");
    }

    // Texts sent to the embedding server, in order.
    std::vector<std::string> embedded() const {
        std::vector<std::string> texts;
        for (const auto& request : ollama.inputs()) texts.insert(texts.end(), request.begin(), request.end());
        return texts;
    }

    // The capture's members go first, the server last: held requests are let go first.
    FakeEmbedder ollama;
    CaptureFixture capture;
};

TEST(CaptureMeaning, AKeptScreenshotIsEmbeddedWhenSearchByMeaningIsReady) {
    ReadyCapture ready;
    ready.capture.showEditor();
    AppModel& model = ready.capture.start();
    ASSERT_TRUE(model.meaningIsReady());
    model.toggleRecording();
    ready.capture.fixture.settle();
    ASSERT_EQ(ready.capture.rows().size(), 2u);
    EXPECT_EQ(ready.embedded(), std::vector<std::string>{"notes.txt\ntext 1"});
    EXPECT_EQ(model.meaning().embedded(), 2);
}

TEST(CaptureMeaning, AScreenshotSavedAcrossADeletionOfEverythingIsNotEmbedded) {
    ReadyCapture ready;
    ready.capture.fixture.screen->setFront(
        windowOf({"firefox", "Firefox", 5151, false}, WindowKind::normal, {0, 0, 1600, 1000}, "A page"));
    AppModel& model = ready.capture.start();
    ASSERT_TRUE(model.meaningIsReady());
    model.toggleRecording();
    ready.capture.fixture.settle();
    ready.capture.addresses->answer({Outcome::answered, "https://example.org/"});
    ASSERT_TRUE(model.isSaving());
    auto deletion = model.deleteAll();
    ready.capture.fixture.settle();
    EXPECT_TRUE(ready.capture.rows().empty());
    EXPECT_TRUE(ready.embedded().empty());
    EXPECT_EQ(model.meaning().embedded(), 0);
}

}  // namespace
}  // namespace quillory
