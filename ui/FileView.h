#pragma once

#include "ui/HashGrid.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/DateTime.h"
#include "session/SidecarLookup.h"

class QGroupBox;
class THashJob;
class QLabel;
class QLineEdit;
class QMenu;
class THashFile;
class THashList;

// "YYYY-MM-DD HH:MM:SS", or empty for the zero time.
QString DateTimeText(TDateTime value);

// One file as the main window shows it: its size, attributes and times above the digest rows.
// It follows the hash job's file in progress itself (Attach), and draws on Refresh, which its
// window calls at its own pace: the job's events only mark what arrived, and each part is drawn
// once, when its fields may be read.
// The digest rows also hold the tick boxes of the hash-type selection (Grid).
class TFileView : public QWidget {
    Q_OBJECT
public:
    // typesMenu: the tick boxes' context menu.
    explicit TFileView(QMenu* typesMenu, QWidget* parent = nullptr);
    ~TFileView() override;

    // Follows each file the job starts, from before the window's own handlers of the job's
    // events run: they find the file's facts and digests in place.
    void Attach(THashJob* job);
    // Shows file from the next Refresh on; nullptr forgets it (the log was cleared).
    void Follow(const THashFile* file);
    const THashFile* Followed() const { return File; }
    // Its Properties may be read now, and its Hashes once Done; for any other record nothing.
    void InfoArrived(const THashFile* file);
    void Done(const THashFile* file);
    // Draws what arrived since the last call.
    void Refresh();
    // Empties every field; the file followed is shown again only when it changes.
    void Clear();
    // Digests that came from elsewhere (typed text), in place of the file's.
    void ShowHashes(const THashList& list);
    void Recase(bool upper);

    // A new batch of files: folders are listed and lists beside files read anew.
    void ForgetLists();
    const TSidecarFinder& Lists() const { return Lookup->Finder(); }
    // A folder whose directory file is larger than this is listed on another thread, and the
    // rows of its file shown are marked when the listing comes; a smaller one at once.
    void SetListApartBytes(std::int64_t bytes) { Lookup->SetListApartBytes(bytes); }

    // Called for each row a list beside the file disagrees with, with the row's verdict.
    std::function<void(const THashFile& file, const QString& verdict)> OnListMismatch;
    // Called as a newly followed file is first drawn.
    std::function<void(const THashFile& file)> OnFileShown;
    // Called when the file followed was cancelled and its fields emptied: it was never hashed,
    // and its facts would read as those of the file just done. A skipped file stays, for Rehash.
    std::function<void()> OnCancelledCleared;

    THashGrid* Grid() const { return FGrid; }
    // The label and the text of each file fact, in order.
    std::vector<std::pair<QLabel*, QLineEdit*>> Facts() const;

    QGroupBox* GroupBoxFileInfo;
    QLabel *LabelFileSize, *LabelAttributes, *LabelFileTimeCreated, *LabelFileTimeModified;
    QLineEdit *EditFileSize, *EditAttributes, *EditFileTimeCreated, *EditFileTimeModified;

private:
    // The digests shown of the file followed; false when not all the ticked ones were computed.
    bool ShownHashes(THashList& shown) const;
    // Marks the shown rows that a list beside the file gives a digest for.
    void CheckLists(const THashList& shown);
    // A folder listed apart: the file shown may be in it.
    void FolderListed(const std::string& folder);

    THashGrid* FGrid;
    TSidecarLookup* Lookup;
    const THashFile* File = nullptr;
    bool InfoIn = false, DoneIn = false;                  // what arrived
    bool Stale = false, InfoOut = false, DoneOut = false; // what is drawn
};
