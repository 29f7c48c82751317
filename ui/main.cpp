#include "Config.h"
#include "Forms.h"
#include "HashJob.h"
#include "Languages.h"
#include "TranslationKit.h"
#include "fMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Qt asks this for its own texts (dialog buttons and the like); the toolkit catalogue answers.
class TToolkitTranslator : public QTranslator {
public:
    QString translate(const char*, const char* source, const char*, int) const override {
        const std::string text = ToolkitText(source ? source : "");
        return text.empty() ? QString() : QString::fromStdString(text);
    }
    bool isEmpty() const override { return ToolkitCatalogue() == nullptr; }
};

// SIGINT and SIGTERM close the main window through its normal close, so the settings are
// still written. The handler only writes a byte; the event loop does the rest.
int SignalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(SignalPipe[1], &byte, 1);
}

void closeOnSignals(QWidget* window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(SignalPipe[0], &byte, 1);
        window->close();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// For the scripts under bench/: with SUMORA_BENCH_EXIT set, the window closes itself (the
// normal close, settings included) once its job has gone idle after hashing at least one file,
// and prints on standard error the files logged, the milliseconds from start to the last file
// shown, and the longest gap between two ticks of a 10 ms timer, that is the longest time the
// event loop was held up.
void benchProbe(TFormMain* window, const QElapsedTimer& started) {
    if (qEnvironmentVariableIsEmpty("SUMORA_BENCH_EXIT"))
        return;
    auto* tick = new QTimer(window);
    auto* last = new QElapsedTimer;
    auto* longest = new qint64(0);
    last->start();
    QObject::connect(tick, &QTimer::timeout, window,
                     [=] { *longest = std::max(*longest, last->restart()); });
    tick->start(10);
    THashJob* job = window->Job();
    QObject::connect(job, &THashJob::Flushed, window, [=, &started] {
        if (job->Busy() || job->Log().Count() == 0 || !tick->isActive())
            return;
        tick->stop();
        std::fprintf(stderr, "sumora-bench files=%d shown_ms=%lld max_stall_ms=%lld\n",
                     job->Log().Count(), static_cast<long long>(started.elapsed()),
                     static_cast<long long>(std::max<qint64>(*longest - 10, 0)));
        delete last;
        delete longest;
        window->close();
    });
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer started;
    started.start();
    // Settings first, then the language, so that every window is built already translated.
    Config.SetDefaults();
    // A settings file that exists but cannot be read is not overwritten with defaults.
    const bool settingsRead = Config.Load();
    Languages.ApplyLanguage(LanguagesFolder(), Config.LanguageCode);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sumora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Sumora"));
    TToolkitTranslator toolkit;
    if (!toolkit.isEmpty())
        QApplication::installTranslator(&toolkit);

    CreateForms(QApplication::arguments().mid(1));

    closeOnSignals(FormMain);
    benchProbe(FormMain, started);
    FormMain->show();
    const int result = QApplication::exec();

    // The main window stops and joins the worker before the log goes; the other windows are
    // its children and go with it.
    delete FormMain;
    FormMain = nullptr;
    if (settingsRead)
        Config.TrySave();
    ReleaseTranslator();
    return result;
}
