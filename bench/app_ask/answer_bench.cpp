// Showing a long answer, as a model that loops sends one.
//
//   BM_AnswerPieceByPiece_*: the answer card in the lens's scroll area, offscreen, shown piece by
//       piece (8 KB each) up to the size given, laid out and painted after each piece: the
//       whole answer's time. It should grow in proportion to the answer (the fitted complexity
//       is printed last), for sentences with line breaks, one paragraph of words without any,
//       and one run of letters without a space. No cut applies here: the card shows what it is
//       handed.
//   BM_LensStreamsFiveMegabytes: the lens over the sample history, asking a stand-in model
//       server that streams 640 pieces of 8 KB and ends: the time from the question to the
//       answer's end (cut at 200,000 characters), and `longest_wait_ms`, the longest the event
//       loop went without coming round to a timer of 5 ms (what a click would wait).
#include "app/model/app_model.h"
#include "app/views/ask/answer_card.h"
#include "app/views/ask/ask_view.h"
#include "ask_fixture.h"
#include "support/offscreen_views.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using quillory::testing::AskDemo;
using quillory::testing::Exchange;
using quillory::testing::FakeServer;

constexpr qsizetype pieceSize = 8 * 1024;

enum class Kind { sentences, paragraph, unbroken };

QString text(Kind kind, qsizetype size) {
    QString out;
    out.reserve(size + 64);
    for (int i = 0; out.size() < size; ++i) {
        switch (kind) {
        case Kind::sentences:
            out += QStringLiteral("The timeline review comes first [1]");
            out += i % 9 == 8 ? QStringLiteral(".\n") : QStringLiteral(". ");
            break;
        case Kind::paragraph: out += QStringLiteral("The timeline review comes first [1]. "); break;
        case Kind::unbroken: out += QStringLiteral("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"); break;
        }
    }
    out.truncate(size);
    return out;
}

void pieceByPiece(benchmark::State& state, Kind kind) {
    const QString answer = text(kind, state.range(0));
    QScrollArea lens;
    lens.setWidgetResizable(true);
    auto* card = new quillory::AnswerCard;
    lens.setWidget(card);
    lens.resize(832, 716);
    lens.show();
    QApplication::processEvents();
    std::uint64_t revision = 0;
    for (auto _ : state) {
        ++revision;
        // Grown as the writer grows it, never copied whole.
        QString shown;
        for (qsizetype from = 0; from < answer.size(); from += pieceSize) {
            shown += QStringView(answer).mid(from, pieceSize);
            card->follow(shown, revision, shown.size() < answer.size(), std::nullopt, {1, 2, 3});
            QApplication::processEvents();
        }
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_AnswerPieceByPiece_Sentences(benchmark::State& state) { pieceByPiece(state, Kind::sentences); }
void BM_AnswerPieceByPiece_Paragraph(benchmark::State& state) { pieceByPiece(state, Kind::paragraph); }
void BM_AnswerPieceByPiece_Unbroken(benchmark::State& state) { pieceByPiece(state, Kind::unbroken); }

void sizes(benchmark::internal::Benchmark* benchmark) {
    for (const std::int64_t size : {256 << 10, 512 << 10, 1 << 20, 2 << 20, 5 << 20}) benchmark->Arg(size);
    benchmark->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(1);
}

BENCHMARK(BM_AnswerPieceByPiece_Sentences)->Apply(sizes);
BENCHMARK(BM_AnswerPieceByPiece_Paragraph)->Apply(sizes);
BENCHMARK(BM_AnswerPieceByPiece_Unbroken)->Apply(sizes);

void BM_LensStreamsFiveMegabytes(benchmark::State& state) {
    std::vector<std::string> pieces;
    const std::string piece = text(Kind::sentences, pieceSize).toStdString();
    for (int i = 0; i < 640; ++i) pieces.push_back(piece);
    pieces.push_back("[1] END-OF-BIG");
    FakeServer server([&](Exchange& exchange) { quillory::testing::streamAnswer(exchange, pieces); });
    AskDemo demo(server.port());
    quillory::AskView view(demo.model(), demo.model().asker());
    view.resize(1015, 716);
    view.show();
    double longestWait = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestWait = std::max(longestWait, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        demo.model().setQuestion(QStringLiteral("What did I decide about the timeline?"));
        quillory::ModelTask::start([model = &demo.model()](quillory::CancelToken) { return model->ask(); });
        sinceTick.start();
        ticks.start();
        while (demo.model().askCount() == 0 || demo.model().asker().isWriting() ||
               server.requests().size() < static_cast<std::size_t>(demo.model().askCount())) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        ticks.stop();
        shown = demo.model().asker().answer().size();
    }
    state.counters["longest_wait_ms"] = longestWait;
    state.counters["answer_chars"] = static_cast<double>(shown);
}

BENCHMARK(BM_LensStreamsFiveMegabytes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return quillory::bench::runOffscreen(argc, argv); }
