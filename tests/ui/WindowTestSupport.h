#pragma once

// What the window tests share about the main window a test makes in place of main()'s.

#include "pipeline/Queues.h"
#include "session/HashJob.h"
#include "ui/Forms.h"
#include "ui/fMain.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QStringList>

#include <memory>

// The test's main window on a hash job of its own (HashJob), as CreateForms makes them.
inline std::unique_ptr<TFormMain> NewMainForm(const std::vector<std::string>& arguments = {}) {
    HashJob = new THashJob(FileQueue);
    auto main = std::make_unique<TFormMain>(*HashJob, arguments);
    HashJob->Start();
    return main;
}

// Closes the test's main window, then its job (which stops and joins its worker before its log
// goes), and forgets the forms that went with it, so the next test starts from none.
inline void CloseMainForm(std::unique_ptr<TFormMain>& main) {
    main.reset();
    FormMain = nullptr; // gone with main; the rest as at the program's end
    DestroyForms();
}

// The lines of the main window's message list, oldest first.
inline QStringList MessageLines(const TFormMain& main) {
    QStringList lines;
    const QAbstractItemModel* list = main.findChild<QListView*>("ListBox_Messages")->model();
    for (int i = 0; i < list->rowCount(); ++i)
        lines << list->index(i, 0).data().toString();
    return lines;
}

// "" when each text has exactly one mnemonic ("&" before a character; "&&" stands for "&")
// and no two texts share its letter, case ignored; otherwise what is wrong.
inline QString MnemonicsProblem(const QStringList& texts) {
    QStringList taken;
    for (const QString& text : texts) {
        QString marked;
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            if (text[i] == QLatin1Char('&')) {
                if (text[i + 1] != QLatin1Char('&'))
                    marked += text[i + 1];
                ++i;
            }
        if (marked.size() != 1)
            return QStringLiteral("not one mnemonic in \"%1\"").arg(text);
        const QString letter = marked.toLower();
        if (taken.contains(letter))
            return QStringLiteral("\"%1\" takes %2 again").arg(text, letter);
        taken << letter;
    }
    return {};
}
