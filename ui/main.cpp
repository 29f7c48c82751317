#include "config/CommandLine.h"
#include "config/Config.h"
#include "config/VersionInfo.h"
#include "i18n/Languages.h"
#include "i18n/TranslationKit.h"
#include "session/HashJob.h"
#include "ui/Forms.h"
#include "ui/SingleInstance.h"
#include "ui/fMain.h"
#include "ui/fVerify.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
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

// For the scripts under bench/ and the tests: with SUMORA_BENCH_EXIT set, the window closes
// itself (the normal close, settings included) once its job has gone idle after hashing at least
// one file (at least N with SUMORA_BENCH_EXIT=N, for paths that later starts hand over), and prints
// on standard error the files logged, the milliseconds from the start of main() to the last file
// shown and from the first path added to it, and the longest gap between two ticks of a 10 ms timer
// while the job was busy: the longest time the event loop was held up.
void benchProbe(TFormMain* window, const QElapsedTimer& started) {
    if (qEnvironmentVariableIsEmpty("SUMORA_BENCH_EXIT"))
        return;
    struct TProbe {
        QTimer Tick;
        QElapsedTimer SinceTick;
        qint64 Longest = 0, WorkStarted = -1;
    };
    const int files = std::max(1, qEnvironmentVariableIntValue("SUMORA_BENCH_EXIT"));
    auto probe = std::make_shared<TProbe>();
    QObject::connect(&probe->Tick, &QTimer::timeout, window, [p = probe.get()] {
        p->Longest = std::max(p->Longest, p->SinceTick.restart());
    });
    THashJob* job = HashJob;
    QObject::connect(job, &THashJob::BusyChanged, window, [p = probe.get(), &started](bool busy) {
        if (!busy || p->WorkStarted >= 0)
            return;
        p->WorkStarted = started.elapsed();
        p->SinceTick.start();
        p->Tick.start(10);
    });
    QObject::connect(job, &THashJob::Flushed, window, [probe, job, window, files, &started] {
        if (job->Busy() || job->Log().Count() < files || probe->WorkStarted < 0 ||
            !probe->Tick.isActive())
            return;
        probe->Tick.stop();
        const qint64 now = started.elapsed();
        std::fprintf(stderr, "sumora-bench files=%d shown_ms=%lld work_ms=%lld max_stall_ms=%lld\n",
                     job->Log().Count(), static_cast<long long>(now),
                     static_cast<long long>(now - probe->WorkStarted),
                     static_cast<long long>(std::max<qint64>(probe->Longest - 10, 0)));
        window->close();
    });
}

// "sumora --version": the version, and the catalogue this start would use, which shows from a
// terminal whether an installed copy finds its data.
int printVersion() {
    std::printf("Sumora %s\n", VersionText().c_str());
    if (const TTranslator* translator = InstalledTranslator()) {
        std::string language, native;
        const std::string& header = translator->Catalogue().Header();
        std::size_t start = 0;
        while (start < header.size()) {
            std::size_t end = header.find('\n', start);
            if (end == std::string::npos)
                end = header.size();
            std::string line = header.substr(start, end - start);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back(); // catalogues written with CR LF line ends
            if (line.rfind("Language: ", 0) == 0)
                language = line.substr(10);
            else if (line.rfind("X-Language-Name-Native: ", 0) == 0)
                native = line.substr(24);
            start = end + 1;
        }
        std::printf("Language: %s (%s) from %s\n", language.c_str(), native.c_str(),
                    LanguagesFolder().c_str());
    }
    return 0;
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
    const TCommandLine asked = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (asked.Version)
        return printVersion();
    if (asked.Help) {
        std::fputs(CommandLineUsage().c_str(), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sumora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Sumora"));
    TToolkitTranslator toolkit;
    if (!toolkit.isEmpty())
        QApplication::installTranslator(&toolkit);

    // argv as the system gave it, Qt's own options (-platform ...) taken out by now:
    // QApplication::arguments would lose the bytes of a file name that is not UTF-8.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const TCommandLine commandLine = ParseCommandLine(arguments);

    // A file opened while a window runs goes to that window, and this start ends there. Of
    // several starts at once, one becomes that window and the others wait for it.
    TSingleInstance instance(InstanceServerName());
    auto start = TSingleInstance::TStart::Alone;
    if (!commandLine.NewWindow) {
        start = instance.Begin(
            CommandLinePaths(arguments, QFile::encodeName(QDir::currentPath()).toStdString()));
        if (start == TSingleInstance::TStart::HandedOver)
            return 0;
    }

    CreateForms(arguments);
    // Listening only once the window is built, so that a start that reaches the socket is
    // answered without delay.
    if (start == TSingleInstance::TStart::Listen && instance.Listen())
        instance.DeliverTo(FormMain);

    closeOnSignals(FormMain);
    benchProbe(FormMain, started);
    FormMain->show();
    const int result = QApplication::exec();
    // A start from here on becomes the next instance instead of handing its paths to a window
    // that is closing.
    instance.Close();
    if (FormVerify)
        FormVerify->LeaveEntriesToExit();

    DestroyForms();
    // The per-user settings folder may not exist yet; the portable one always does.
    if (settingsRead && CreateFileFolder(SettingsFileName()))
        Config.TrySave();
    ReleaseTranslator();
    return result;
}
