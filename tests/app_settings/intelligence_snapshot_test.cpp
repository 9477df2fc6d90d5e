// Pictures of the Intelligence section in each of its states, over the sample library and a
// fake Ollama server, for a person to look at (never compared):
// <build>/snapshots/app_settings/settings_intelligence_<state>[_whole]-{light,dark}.png.
#include "app/model/app_model.h"
#include "app/settings/command_field.h"
#include "app/settings/intelligence_section.h"
#include "app/settings/preferences_view.h"
#include "core/store/history_store.h"
#include "core/store/history_store_testing.h"
#include "fake_ollama.h"
#include "settings_fixture.h"
#include "support/app/model_fixture.h"
#include "support/event_loop.h"

#include <QScrollArea>


namespace quillory {
namespace {

using Section = PreferencesView::Section;
using testing::FakeOllama;
using testing::ModelFixture;

// The same name is stored as the setting and used to tag the saved vectors, so the vectors count
// as read for that model.
const std::string embedding = "nomic-embed-text:latest";
// Three installed models, one with a very long name, so the pickers' widths show in the pictures.
const std::vector<std::pair<std::string, std::int64_t>> installed = {
    {"nomic-embed-text:latest", 274'302'450},
    {"qwen3:4b", 2'497'293'931},
    {"hf.co/bartowski/Meta-Llama-3.1-8B-Instruct-GGUF:Q4_K_M", 4'920'734'016},
};

class IntelligenceSnapshotTest : public testing::ViewTest {
protected:
    // A library of sixteen screenshots (the first `read` of them with a vector), answers
    // written by Ollama, search by meaning on when `searches`, and quillory-mcp beside the
    // program when `withServer`.
    AppModel& start(Ollama::Endpoint endpoint, bool withServer = true, bool searches = true, int read = 0) {
        {
            HistoryStore store(fixture_.library());
            std::vector<Memory> memories;
            // Sixteen screenshots, a minute apart.
            for (int i = 0; i < 16; ++i) {
                const std::string id = "m" + std::to_string(i);
                memories.push_back(Memory{id, 1772694000.0 + 60 * i, "Firefox", "firefox", "screen " + std::to_string(i),
                                          id + ".jpg", 10, "", ""});
            }
            HistoryStoreTesting::insert(store, memories);
            std::vector<HistoryStore::StoredVector> vectors;
            // Each of the first `read` screenshots gets a small placeholder vector. With read left
            // at 0 the list is empty, and saveEmbeddings is still called with it.
            for (int i = 0; i < read; ++i) vectors.push_back({memories[static_cast<std::size_t>(i)].id, Vector({0, 0, 0, 1})});
            store.saveEmbeddings(vectors, embedding);
        }
        fixture_.settings->values["answerEngine"] = QStringLiteral("ollama");
        fixture_.settings->values["searchesByMeaning"] = searches;
        fixture_.settings->values["embeddingModel"] = QString::fromStdString(embedding);
        if (withServer) testing::installServerBeside(fixture_.executable());
        // The endpoint is set last, right before the app starts.
        fixture_.ollama = endpoint;
        return fixture_.start();
    }
    std::unique_ptr<PreferencesView> open(AppModel& model) {
        auto view = std::make_unique<PreferencesView>(model);
        view->setSection(Section::intelligence);
        view->show();
        return view;
    }
    // The window, and the whole column of the section.
    static void write(PreferencesView& view, const QString& state) {
        // Pending events run first, so layout and painting are done before the capture.
        QCoreApplication::processEvents();
        const QString name = QStringLiteral("settings_intelligence_") + state;
        // Each snapshot call is expected to write two files, one light and one dark.
        EXPECT_EQ(testing::snapshot(&view, name).size(), 2);
        EXPECT_EQ(testing::snapshot(view.scrollArea()->widget(), name + QStringLiteral("_whole")).size(), 2);
    }

    ModelFixture fixture_;
    // After the fixture: it goes first, letting held requests go.
    FakeOllama ollama_;
};

TEST_F(IntelligenceSnapshotTest, ModelsChosenAndTheLibraryRead) {
    ollama_.setModels(installed);
    AppModel& model = start(ollama_.endpoint());
    // The answer model is chosen after start(), so the "ready" pictures show it selected.
    model.setOllamaModel(QStringLiteral("qwen3:4b"));
    const auto view = open(model);
    fixture_.settle();
    ASSERT_TRUE(model.meaning().isComplete());
    write(*view, QStringLiteral("ready"));
    // As most screens show it: one device pixel per logical pixel.
    EXPECT_EQ(testing::snapshot(view->scrollArea()->widget(), QStringLiteral("settings_intelligence_ready_1x"), 1).size(), 2);

    // Clicked into, the field shows the whole command, scrolling, with all of it selected.
    auto& intelligence = *static_cast<IntelligenceSection*>(view->sectionView(Section::intelligence));
    // The window is made active so the field can take focus. The ASSERT stops the test if it did
    // not.
    QApplication::setActiveWindow(view.get());
    CommandField* field = intelligence.commandField();
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(field->hasFocus());
    field->selectAll();
    EXPECT_EQ(testing::snapshot(intelligence.mcpPanel(), QStringLiteral("settings_intelligence_command_selected")).size(), 2);
}

TEST_F(IntelligenceSnapshotTest, WaitingForOllama) {
    ollama_.setModels(installed);
    // The list request is held, so the pictures catch the "looking" state. It is released before
    // teardown.
    ollama_.holdNextList();
    AppModel& model = start(ollama_.endpoint());
    const auto view = open(model);
    ASSERT_TRUE(testing::spinUntil([&] { return ollama_.listRequests() == 1; }));
    write(*view, QStringLiteral("looking"));
    ollama_.release();
    fixture_.settle();
}

TEST_F(IntelligenceSnapshotTest, OllamaNotAnsweringAndNoServerBesideTheProgram) {
    // No server answers on this port, and quillory-mcp is not installed, so both panels show their
    // "missing" notes.
    AppModel& model = start({testing::FakeServer::unusedPort(), std::chrono::seconds(10)}, false);
    const auto view = open(model);
    fixture_.settle();
    write(*view, QStringLiteral("not_answering"));
}

TEST_F(IntelligenceSnapshotTest, OllamaWithoutModels) {
    ollama_.setModels(std::vector<std::pair<std::string, std::int64_t>>{});
    AppModel& model = start(ollama_.endpoint());
    // The embedding model is cleared, so no progress is shown.
    model.setEmbeddingModel(QString());
    const auto view = open(model);
    fixture_.settle();
    write(*view, QStringLiteral("no_models"));
}

TEST_F(IntelligenceSnapshotTest, ChosenModelsNotInstalledWhileReading) {
    // Only qwen3:4b is installed, so both the chosen answer model and the embedding model are
    // missing. Nine of the sixteen screenshots are already read, and search starts off.
    ollama_.setModels({{installed[1]}});
    AppModel& model = start(ollama_.endpoint(), true, false, 9);
    model.setOllamaModel(QStringLiteral("llama3.1:70b"));
    // Embedding requests are held before search is turned on, so reading begins and stays in
    // progress for the picture.
    ollama_.holdEmbedding();
    model.setSearchesByMeaning(true);
    const auto view = open(model);
    // The test waits until the list has arrived and an embedding request has reached the server,
    // so the section shows the model warnings and the reading state together.
    ASSERT_TRUE(testing::spinUntil([&] { return view->ollamaModels() && ollama_.embeddingRequests() > 0; }));
    ASSERT_TRUE(model.meaning().isReading());
    write(*view, QStringLiteral("missing_reading"));
    ollama_.release();
    fixture_.settle();
}

TEST_F(IntelligenceSnapshotTest, ReadingStoppedWithTheOnDeviceEngineStored) {
    ollama_.setModels(installed);
    ollama_.setRefusesEmbedding(true);
    AppModel& model = start(ollama_.endpoint());
    // The on-device engine is stored even though it cannot be picked here. The refused embeddings
    // put the progress into the stopped state.
    model.setAnswerEngine(QStringLiteral("apple"));
    const auto view = open(model);
    fixture_.settle();
    ASSERT_TRUE(model.meaning().trouble());
    write(*view, QStringLiteral("stopped"));
}

TEST_F(IntelligenceSnapshotTest, NoAnswersAndSearchByMeaningOff) {
    AppModel& model = start(ollama_.endpoint());
    // Both features are turned off after start(), which had stored Ollama and search by meaning
    // on.
    model.setAnswerEngine(QStringLiteral("off"));
    model.setSearchesByMeaning(false);
    const auto view = open(model);
    fixture_.settle();
    write(*view, QStringLiteral("off"));
}

}  // namespace
}  // namespace quillory
