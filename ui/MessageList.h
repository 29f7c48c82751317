#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QString>

#include <vector>

enum TMessageKind { mkPlain = 0, mkInfo = 1, mkWarning = 2, mkError = 3 };

// The main window's message lines and their counters. A line of kind info, warning or error
// is stamped with the local time ("[14:03:59] File not found") and counted; a plain line (a
// detail: a path, an error text) is neither. The lines stay until Clear. Each row's text is
// its DisplayRole, its kind its Qt::UserRole.
//
// A run where every file fails would add two lines a file: past MostLines, messages are only
// counted, with their details, and one last line says how many were left out (the log has
// every file and its reason), so a folder of 200,000 failing files costs no more than a few.
class TMessageList : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Add(TMessageKind kind, const QString& text);
    void AddLine(const QString& text);
    void Clear();

    static constexpr int MostLines = 1000;

    int Count() const { return int(Lines.size()); }
    // Messages counted but not shown, past MostLines.
    int Omitted() const { return OmittedCount; }
    QString Line(int i) const { return Lines[std::size_t(i)].Text; }
    // Every line followed by CR LF, as copied to the clipboard.
    QString AllText() const;

    int InfoCount = 0, WarningCount = 0, ErrorCount = 0;
    // 3 with errors, else 2 with warnings, else 1 with infos, else 0.
    int State() const;

signals:
    // A counted line came or the list was cleared: the summary icon may change.
    void StateChanged(int state);

private:
    struct TLine {
        QString Text;
        TMessageKind Kind;
    };
    void Append(TMessageKind kind, const QString& text);
    // Counts one more message left out, in the list's last line.
    void Omit(TMessageKind kind);
    std::vector<TLine> Lines;
    int OmittedCount = 0;
    bool Omitting = false; // the last message was left out, so are its detail lines
};

// The list of message lines: each drawn on its kind's colour (amber for warnings, light red
// for errors), at the row's top-left corner, with no look of its own for selection or focus.
class TMessageView : public QListView {
    Q_OBJECT
public:
    explicit TMessageView(QWidget* parent = nullptr);
};
