#pragma once

// What the window tests share about the main window a test makes in place of main()'s.

#include "ui/Forms.h"
#include "ui/fMain.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QStringList>

#include <memory>

// Closes the test's main window (which stops and joins its worker first) and forgets the
// forms that went with it, so the next test starts from none.
inline void CloseMainForm(std::unique_ptr<TFormMain>& main) {
    main.reset();
    FormMain = nullptr;
    FormLogViewer = nullptr;
    FormText = nullptr;
    FormCompare = nullptr;
    FormCompareFiles = nullptr;
}

// The lines of the main window's message list, oldest first.
inline QStringList MessageLines(const TFormMain& main) {
    QStringList lines;
    const QAbstractItemModel* list = main.findChild<QListView*>("ListBox_Messages")->model();
    for (int i = 0; i < list->rowCount(); ++i)
        lines << list->index(i, 0).data().toString();
    return lines;
}
