#include "Config.h"
#include "Forms.h"
#include "Languages.h"
#include "TranslationKit.h"
#include "fMain.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTranslator>

#include <csignal>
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

} // namespace

int main(int argc, char** argv) {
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

    // argv as the system gave it (Qt's own options already taken out): QApplication::arguments
    // would lose the bytes of a file name that is not UTF-8.
    CreateForms(std::vector<std::string>(argv + 1, argv + argc));

    closeOnSignals(FormMain);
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
