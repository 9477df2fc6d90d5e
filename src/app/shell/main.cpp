// quillory: the desktop application.
//
//   quillory                       records the owner's screen into the library, one instance per user
//   quillory --demo                the sample history in a throw-away library; the owner's is untouched
//   quillory --demo --snapshot out.png [--snapshot-...]
//                                  draws the main window into out.png and quits (with
//                                  QT_QPA_PLATFORM=offscreen no display is needed)
//   quillory --launched-at-login   as the login item starts it: the main window closes at once
//   quillory --help | --version    answers on standard output and ends; needs no display
#include "app/look/look.h"
#include "app/model/app_model.h"
#include "app/model/snapshot.h"
#include "app/shell/app_delegate.h"
#include "app/shell/command_line.h"
#include "app/shell/quillory_app.h"
#include "app/shell/quit_signals.h"
#include "app/shell/single_instance.h"
#include "core/store/library_folder.h"
#include "core/store/library_location.h"
#include "platform/session/session_bus_loss.h"

#include <QApplication>
#include <QIcon>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <unistd.h>

using namespace quillory;

namespace {

// Debian's Tesseract runs OpenMP, which reads its thread limit once, as the library loads:
// started without the limit (from a terminal, by hand), the program starts itself again with
// it, so that text recognition keeps to one thread.
void limitRecognitionThreads(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT")) return;
    setenv("OMP_THREAD_LIMIT", "1", 1);
    // Started again by the program's own path, so that the process keeps its name ("quillory",
    // as ps, pkill and the desktop's task lists show it) rather than the link's ("exe").
    std::error_code failed;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed) execv(self.c_str(), argv);
    execv("/proc/self/exe", argv);
    // Could not start again: run on, with more threads than needed.
}

// One instance per user on the owner's library: a later start shows the running one's window
// (a start at login leaves it alone) and ends. Returns the exit status when this process
// should end here.
std::optional<int> claimInstance(SingleInstance& instance, const QStringList& arguments) {
    if (instance.claim(arguments.contains(AppModel::reopenedArgument())) == SingleInstance::Claim::primary)
        return std::nullopt;
    if (AppDelegate::isLoginLaunch(arguments) || instance.handOver()) return 0;
    std::cerr << "quillory: Quillory is running already but does not answer\n";
    return 1;
}

// A Quillory started with another runtime folder (the lock above never saw it) may record the
// library: its window is shown where it can be reached, and this process ends. Returns the
// exit status when it should end here; otherwise whether another process records the library,
// and this one then starts without recording (its model says why).
std::variant<int, bool> reachRecorder(const std::filesystem::path& library, const SingleInstance* instance,
                                      const QStringList& arguments) {
    const std::optional<std::string> holder = RecorderLock::heldBy(library);
    if (!holder) return false;
    const QString socket = QString::fromStdString(*holder);
    if (AppDelegate::isLoginLaunch(arguments)) return 0;
    if (!socket.isEmpty() && (!instance || socket != instance->socketPath()) && SingleInstance::handOverTo(socket))
        return 0;
    std::cerr << "quillory: another Quillory is recording this history; this one records nothing\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before anything needs a display (the platform plugin aborts without one).
    if (const std::optional<std::string> text = CommandLine::answer(argc, argv)) {
        std::cout << *text << std::flush;
        return std::cout ? 0 : 1;
    }
    limitRecognitionThreads(argv);
    // The application icon lives in the shell's static library.
    Q_INIT_RESOURCE(shell);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    // Taken first: a quit signal during start-up waits for the event loop and then ends the
    // process in order, unless start-up holds the loop past QuitSignals::takeLimit, which ends it
    // at once.
    QuitSignals quitSignals;
    // Before anything else takes GLib's session bus, whose loss would otherwise end the
    // process as a TERM does.
    SessionBusLoss busLoss;

    // A demo run uses a library of its own and leaves the owner's instance alone.
    const bool demo = Snapshot::flag(QStringLiteral("--demo"), arguments);
    std::unique_ptr<SingleInstance> instance;
    const QString runtime = SingleInstance::standardFolder();
    if (!demo && !runtime.isEmpty()) {
        instance = std::make_unique<SingleInstance>(runtime);
        if (const std::optional<int> status = claimInstance(*instance, arguments)) return *status;
    }
    bool recordedElsewhere = false;
    if (!demo) {
        const std::variant<int, bool> reached = reachRecorder(LibraryLocation::library(), instance.get(), arguments);
        if (const int* status = std::get_if<int>(&reached)) return *status;
        recordedElsewhere = std::get<bool>(reached);
    }

    // Made before the look replaces the application's palette: the desktop's colour scheme
    // falls back to the platform palette's lightness.
    // Only the instance that records touches the desktop's accessibility support.
    const bool records = !demo && !recordedElsewhere;
    ModelServices services = ModelServices::forThisDesktop(records ? ModelServices::Recorder::yes : ModelServices::Recorder::no);
    if (instance && instance->isListening()) services.answersAt = instance->socketPath();
    auto model = std::make_unique<AppModel>(std::move(services));
    quitSignals.setLastWords(model->services().lastWords);
    const bool snapshot = Snapshot::value(QStringLiteral("--snapshot"), arguments).has_value();
    // "--snapshot-text-scale 1.5" draws a snapshot's text at that scale (1 when absent).
    const double textScale = Snapshot::value(QStringLiteral("--snapshot-text-scale")).value_or(QString()).toDouble();
    Look::install(snapshot ? Look::FontChoice::fixed : Look::FontChoice::desktop, textScale > 0 ? textScale : 1);
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillory"), QIcon(QStringLiteral(":/quillory/quillory.svg"))));

    QuilloryApp::Options options;
    options.tray = !snapshot;
    auto shell = std::make_unique<QuilloryApp>(*model, options);
    QObject::connect(&quitSignals, &QuitSignals::systemQuitRequested, shell.get(),
                     [&shell] { shell->quitGuard().requestSystemQuit(); });
    QObject::connect(&quitSignals, &QuitSignals::interrupted, shell.get(), [&shell] { shell->quitGuard().requestQuit(); });
    // Without its session bus the desktop session is gone or broken: recording stops, and the
    // program ends in order (a save under way is finished) with a failure status.
    QObject::connect(&busLoss, &SessionBusLoss::lost, shell.get(), [&model] {
        if (model->isRecording()) model->stop();
        std::cerr << "quillory: the session bus went away; recording stopped\n";
        QApplication::exit(1);
    });
    if (instance) QObject::connect(instance.get(), &SingleInstance::showRequested, shell.get(), &QuilloryApp::reopen);
    shell->start();

    const int status = QApplication::exec();
    // The windows go before the model they show (and a key load still waiting ends).
    shell.reset();
    model.reset();
    return status;
}
