#pragma once

#include "pipeline/ChecksumVerifier.h"
#include "session/HashJob.h"
#include "session/Verification.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TColumnFitter;
class THashFile;
struct TColumnText;

// The entries of a verification, one row each in the verifier's order, or only the problems
// (FAILED, MISSING, ERROR). Decided entries are collected and shown together on Flush, so a
// run of 100,000 files repaints once per delivery, not once per file.
class TVerifyModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum {
        ColumnName,
        ColumnList, // the checksum file that holds the entry
        ColumnType,
        // Before the digests, which may be wider than the window.
        ColumnStatus,
        ColumnDigest, // expected
        ColumnComputed,
        ColumnCount
    };

    explicit TVerifyModel(const TChecksumVerifier& verifier, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;

    // A file below a list's folder that the list does not name: shown after the entries, as
    // NEW, also among the problems. Its List is its index in the lists given to SetLists.
    using TNewFile = TVerification::TNewFile;
    // The entry a row shows; -1 for a NEW file's row.
    int EntryOf(int row) const;
    const std::vector<TNewFile>& NewFiles() const { return New; }
    // The paths of the lists given to SetLists, in their order.
    std::vector<std::string> ListPaths() const;
    void SetNewFiles(std::vector<TNewFile> files);
    // Whether NEW files have rows ("Show new files"); they do at first.
    void SetNewShown(bool on);
    bool ProblemsOnly() const { return OnlyProblems; }
    void SetProblemsOnly(bool on);
    // Entries decided since the last Flush.
    void Decided(const std::vector<int>& entries);
    void Flush();
    // After entries were added or all set back to Pending.
    void Reset();
    // The checksum files, each with the number of its first entry, in the order added; none
    // before a new verification.
    void SetLists(std::vector<std::pair<int, std::string>> lists);
    // The widest text of a column among the entries shown so far, and a number that changes
    // whenever one of them may have.
    TColumnText WidestText(int column) const;
    int WidestGeneration() const { return Generation; }

    static bool IsProblem(TVerifyStatus status);

private:
    void RebuildProblems();
    // Notes the texts of an entry that may be the widest of their columns.
    void Measure(int entry);
    QVariant newFileData(const TNewFile& file, int column, int role) const;
    // The name of the checksum file that holds entry, or its path in full.
    QString ListOf(int entry, bool fullPath = false) const;

    const TChecksumVerifier& Verifier;
    std::vector<std::pair<int, std::string>> Lists;
    // The entry with the longest text of each column (by bytes: close enough to choose the one
    // to measure), -1 for none.
    std::array<int, ColumnCount> Widest{};
    std::array<std::size_t, ColumnCount> WidestBytes{};
    int Generation = 0;
    bool OnlyProblems = false;
    std::vector<int> Problems; // ascending entries shown when OnlyProblems
    std::vector<int> Pending;  // decided, not yet shown
    std::vector<TNewFile> New;
    int WidestNew = -1; // the NEW file with the longest path
    bool ShowNew = true;
    QString Captions[ColumnCount];
};

// The verification window: shows a check of checksum lists (TVerification, on the program's
// hash job, so that the main window shows the file being read, its progress and speed, and its
// Skip and Cancel act on the check as on any work) and calls its requests. It starts no
// thread; its entries are shown by a model that takes each delivery in one update.
class TFormVerify : public QWidget {
    Q_OBJECT
public:
    explicit TFormVerify(THashJob* job, QWidget* mainWindow = nullptr);
    ~TFormVerify() override;

    // Reads the checksum files (the system's bytes) in the background and verifies their
    // entries. While a run goes on, the files wait and are verified after it. Checksum files that
    // cannot be read are named in the window's notes.
    void Verify(const std::vector<std::string>& checksumFiles);
    // Checks every entry again (Verify Again).
    void VerifyAgain();
    // Gives up the run: its files leave the job and the entries not yet decided stay unchecked.
    void Cancel();
    // At the program's end: the entries are left to the system instead of freed one by one,
    // which took seconds for a million.
    void LeaveEntriesToExit();

    // Checking entries, after the read.
    bool Active() const { return Check->Active(); }
    // Reading the checksum files.
    bool Reading() const { return Check->Reading(); }
    // Reading, checking, or adding NEW files to their lists.
    bool Running() const { return Check->Running(); }

    const TChecksumVerifier& Verifier() const { return Check->Verifier(); }
    TVerifyModel* Model() const { return FModel; }
    QTableView* ListView() const { return FListView; }
    QString SummaryText() const;
    // The names of the entries that are FAILED, MISSING or ERROR, one a line, in entry order;
    // a file several lists name comes once.
    QString FailedNamesText() const;
    // The improperly formatted lines, by checksum file and line number, after the lists whose
    // digests contradict their names.
    QString BadLinesText() const;
    // What the last Add New Files did to each list.
    QString NotesText() const;
    // "Verify Checksum File - MD5SUMS", or with several lists their count and names.
    QString TitleText() const;
    // The checksum files that could not be read, each with the reason, one a line.
    QString UnreadableText() const;

public slots:
    void CopyFailedButtonClick();

signals:
    // A run ended: every entry decided, or cancelled.
    void Finished();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A heading and its box, shown with the text's lines when there are any.
    static void ShowLines(QLabel* heading, QPlainTextEdit* box, const QString& text);
    void UpdateControls();
    void FitColumns();

    THashJob* Job;
    TVerification* Check;
    TVerifyModel* FModel;
    TColumnFitter* Fitter = nullptr;
    int FittedGeneration = -1;
    QLabel* SummaryLabel;
    QLabel* UnreadableLabel;
    QCheckBox* ProblemsOnlyCheck;
    QCheckBox* ShowNewCheck;
    QTableView* FListView;
    QLabel* BadLinesLabel;
    QPlainTextEdit* BadLinesBox;
    QLabel* NotesLabel;
    QPlainTextEdit* NotesBox;
    QPushButton* CopyFailedButton;
    QPushButton* VerifyAgainButton;
    QPushButton* AddNewButton;
    QPushButton* CancelButton;
    QPushButton* CloseButton;
    QBoxLayout* ActionRow; // empty unless the buttons take two rows (see showEvent)
    QBoxLayout* ButtonRow;

    QString BaseTitle;
    bool Placed = false;
};
