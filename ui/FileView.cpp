/*
 * Shows one file's facts and digests and marks each digest row against the checksum lists found
 * beside the file. Job signals only set File and the flags for what arrived; Refresh compares
 * these with the flags for what is drawn and fills each part once. After drawing the digests it
 * calls CheckLists, and if the folder is still being listed, FolderListed repeats that check
 * later. Follow has to come before InfoArrived and Done for the same file, because it resets their
 * flags and they ignore any other record.
 */
#include "ui/FileView.h"

#include "config/Config.h"
#include "engine/HashResults.h"
#include "pipeline/DisplayText.h"
#include "session/HashJob.h"
#include "texts/ResourceStrings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>

SUMORA_RESOURCESTRING(sListMatches, "fmain.slistmatches", "%s matches the list %s");
SUMORA_RESOURCESTRING(sListDiffers, "fmain.slistdiffers", "%s does NOT match the list %s");
// The lists that disagree come before those that agree, so the arguments in CheckLists follow that
// order.
SUMORA_RESOURCESTRING(sListsDisagree, "fmain.slistsdisagree",
                      "%s does NOT match the list %s, though it matches %s");

namespace {

QLineEdit* readOnlyField(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    // Read by eye, copied with the mouse: a Tab stop each would put four more stops before
    // the rows.
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

} // namespace

QString DateTimeText(TDateTime value) {
    if (value == 0)
        return {};
    // The padding keeps the columns aligned: 5 March 2024, 7:08:09 becomes "2024-03-05 07:08:09".
    const TDateTimeFields f = DecodeDateTime(value);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", f.Year, f.Month, f.Day, f.Hour,
                             f.Minute, f.Second);
}

TFileView::TFileView(QMenu* typesMenu, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FileView"));
    GroupBoxFileInfo = new QGroupBox(this);
    GroupBoxFileInfo->setObjectName(QStringLiteral("GroupBoxFileInfo"));
    auto* info = new QGridLayout(GroupBoxFileInfo);
    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromUtf8(caption), GroupBoxFileInfo);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    LabelFileSize = label("LabelFileSize", "File size:");
    LabelAttributes = label("LabelAttributes", "Attributes:");
    LabelFileTimeCreated = label("LabelFileTimeCreated", "Created:");
    LabelFileTimeModified = label("LabelFileTimeModified", "Modified:");
    EditFileSize = readOnlyField(GroupBoxFileInfo, "EditFileSize");
    EditAttributes = readOnlyField(GroupBoxFileInfo, "EditAttributes");
    EditFileTimeCreated = readOnlyField(GroupBoxFileInfo, "EditFileTimeCreated");
    EditFileTimeModified = readOnlyField(GroupBoxFileInfo, "EditFileTimeModified");
    info->addWidget(LabelFileSize, 0, 0);
    info->addWidget(EditFileSize, 0, 1);
    info->addWidget(LabelAttributes, 1, 0);
    info->addWidget(EditAttributes, 1, 1);
    info->addWidget(LabelFileTimeCreated, 0, 2);
    info->addWidget(EditFileTimeCreated, 0, 3);
    info->addWidget(LabelFileTimeModified, 1, 2);
    info->addWidget(EditFileTimeModified, 1, 3);
    // The two value columns share the extra width at about 2 to 3, and the label columns, with no
    // stretch, take none of it.
    info->setColumnStretch(1, 2);
    info->setColumnStretch(3, 3);

    FGrid = new THashGrid(typesMenu, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* infoMargins = new QVBoxLayout;
    infoMargins->setContentsMargins(16, 0, 16, 4);
    infoMargins->addWidget(GroupBoxFileInfo);
    layout->addLayout(infoMargins);
    layout->addWidget(FGrid);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Lookup = new TSidecarLookup(this);
    connect(Lookup, &TSidecarLookup::Listed, this, &TFileView::FolderListed);
}

TFileView::~TFileView() = default;

// The connections use this view as their context, so they end when it is destroyed.
void TFileView::Attach(THashJob* job) {
    connect(job, &THashJob::FileStarted, this, [this](THashFile* file) { Follow(file); });
    connect(job, &THashJob::FileInfo, this, &TFileView::InfoArrived);
    connect(job, &THashJob::FileEnded, this,
            [this](THashFile* file, THashJob::TRunId, THashJob::TFileEnd how) {
                if (how == THashJob::TFileEnd::Done) {
                    Done(file);
                } else if (how == THashJob::TFileEnd::Cancelled && file == File) {
                    // The file is dropped before the callback runs, so Followed() is already null
                    // there and a later Refresh cannot draw the cancelled file again.
                    Follow(nullptr);
                    Clear();
                    if (OnCancelledCleared)
                        OnCancelledCleared();
                }
            });
    // Lists read for the last batch may have changed since.
    connect(job, &THashJob::BusyChanged, this, [this](bool busy) {
        if (busy)
            ForgetLists();
    });
    // Only the pointer is dropped. The fields keep what they show, because Refresh returns at once
    // without a file.
    connect(job, &THashJob::LogCleared, this, [this] { Follow(nullptr); });
}

// Nothing is drawn or emptied here: Stale tells the next Refresh to do it, and until then the
// previous file stays on screen. If several files start between two refreshes, only the last is
// ever shown and reported through OnFileShown.
void TFileView::Follow(const THashFile* file) {
    File = file;
    InfoIn = DoneIn = false;
    Stale = file != nullptr;
}

// The comparison by address drops an event that belongs to a file no longer followed.
void TFileView::InfoArrived(const THashFile* file) {
    if (file && file == File)
        InfoIn = true;
}

void TFileView::Done(const THashFile* file) {
    if (file && file == File)
        DoneIn = true;
}

// The order matters: Clear resets InfoOut and DoneOut, so it has to run before the two parts are
// drawn. A short file whose facts and digests have both arrived is then drawn whole in one call.
void TFileView::Refresh() {
    if (!File)
        return;
    if (Stale) {
        Clear();
        Stale = false;
        // Called with the fields already emptied but not yet filled.
        if (OnFileShown)
            OnFileShown(*File);
    }
    if (InfoIn && !InfoOut) {
        const TFileProperties& p = File->Properties;
        EditFileSize->setText(QString::fromStdString(SizeToText(p.Size)));
        EditAttributes->setText(QString::fromStdString(AttributesToText(p.Attributes)));
        EditFileTimeCreated->setText(DateTimeText(p.Created));
        EditFileTimeModified->setText(DateTimeText(p.Modified));
        InfoOut = true;
    }
    if (DoneIn && !DoneOut) {
        // Only what the ticks ask for, and only when all of it was computed: a file a
        // verification hashed has just the types its list needed, which would fill some ticked
        // rows and leave the others blank.
        if (THashList shown; ShownHashes(shown)) {
            ShowHashes(shown);
            CheckLists(shown);
        }
        // Set even if ShownHashes refused, so a file lacking a ticked type is not tried again at
        // each refresh.
        DoneOut = true;
    }
}

bool TFileView::ShownHashes(THashList& shown) const {
    const THashTypes ticked = FGrid->Selected();
    // Any ticked bit without a computed one fails the test: ticked 011 and computed 001 leave 010.
    // With nothing ticked the result is true and shown is left as it came.
    if ((ticked & ~File->Hashes.Types) != 0)
        return false;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (HasHashType(ticked, t))
            shown.SetHash(t, File->Hashes.GetHash(t));
    return true;
}

void TFileView::ForgetLists() {
    Lookup->Forget();
}

// Works in two passes. The first assigns each digest found in a list to one hash type, as agreeing
// or differing; the second joins the list names per type and gives each row a single verdict.
void TFileView::CheckLists(const THashList& shown) {
    // Built from the digests actually present, so a type without one can neither match nor count
    // as a mismatch.
    THashTypes withDigest = 0;
    for (THashType t = htFirst; t <= htLast; ++t)
        if (!shown.GetHash(t).empty())
            withDigest |= HashTypeBit(t);
    if (withDigest == 0)
        return;
    // A large folder is listed apart; FolderListed checks again.
    const auto found = Lookup->Find(File->FileName);
    if (!found)
        return;
    // Every list has its say: one that disagrees makes the row red, whatever the others say,
    // and each is named.
    std::array<std::vector<std::string>, htLast + 1> agree, differ;
    // One list may give several digests for the file; its name should still appear once in the
    // verdict.
    const auto note = [](std::vector<std::string>& names, const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    for (const TSidecarDigest& d : *found) {
        // The types this digest could be, limited to those shown. If two are possible and one
        // equals the digest, it agrees for that type. If two are possible and neither equals it,
        // the digest is passed over. If just one is possible and it differs, that row gets the
        // mismatch.
        const THashTypes candidates = d.Types & withDigest;
        THashType match = htNone, only = htNone;
        int count = 0;
        for (THashType t = htFirst; t <= htLast; ++t)
            if (HasHashType(candidates, t)) {
                ++count;
                only = t;
                if (match == htNone && SameHash(shown.GetHash(t), d.Digest))
                    match = t;
            }
        // A digest whose length fits several shown types and matches none of them names no
        // row to mark.
        const THashType t = match != htNone ? match : count == 1 ? only : htNone;
        if (t == htNone)
            continue;
        // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is taken as
        // the name.
        const std::string listName = d.ListPath.substr(d.ListPath.rfind('/') + 1);
        note(match != htNone ? agree[std::size_t(t)] : differ[std::size_t(t)], listName);
    }
    const auto joined = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : ", ") + name;
        return text;
    };
    for (THashType t = htFirst; t <= htLast; ++t) {
        const auto& no = differ[std::size_t(t)];
        // A copy, as names are removed from it. If a and b agree but b also has a differing line,
        // yes keeps only a, and the text says that the digest does not match b though it matches
        // a.
        auto yes = agree[std::size_t(t)];
        // A list with a line that disagrees does not agree, whatever its other lines say.
        std::erase_if(yes, [&](const std::string& name) {
            return std::find(no.begin(), no.end(), name) != no.end();
        });
        std::string text;
        if (no.empty() && !yes.empty())
            text = FormatText(sListMatches, {HashTypeName(t), joined(yes)});
        else if (!no.empty() && yes.empty())
            text = FormatText(sListDiffers, {HashTypeName(t), joined(no)});
        else if (!no.empty())
            text = FormatText(sListsDisagree, {HashTypeName(t), joined(no), joined(yes)});
        else
            continue;
        // The row counts as matching only when no list disagrees; rows that no list speaks about
        // were skipped above and get no mark.
        FGrid->ShowListVerdict(t, no.empty(), QString::fromStdString(text));
        // Runs once for each disagreeing row, so one file can report several mismatches.
        if (!no.empty() && OnListMismatch)
            OnListMismatch(*File, QString::fromStdString(text));
    }
}

// A listing for another folder is ignored. If the digests are not drawn yet, nothing is lost:
// Refresh calls CheckLists itself when it draws them.
void TFileView::FolderListed(const std::string& folder) {
    // The file shown may have come while its folder was listed.
    if (File && DoneOut && TSidecarFinder::FolderOf(File->FileName) == folder)
        if (THashList shown; ShownHashes(shown))
            CheckLists(shown);
}

// File stays followed. Resetting the two drawn flags is what lets Refresh fill the fields for a
// new file.
void TFileView::Clear() {
    for (QLineEdit* e : {EditFileSize, EditAttributes, EditFileTimeCreated, EditFileTimeModified})
        e->clear();
    FGrid->Clear();
    InfoOut = DoneOut = false;
}

// The letter case is read from Config at each call, and File and the drawn flags are left alone.
void TFileView::ShowHashes(const THashList& list) {
    FGrid->ShowHashes(list, Config.UpperCaseHash);
}

void TFileView::Recase(bool upper) {
    FGrid->Recase(upper);
}

std::vector<std::pair<QLabel*, QLineEdit*>> TFileView::Facts() const {
    return {{LabelFileSize, EditFileSize},
            {LabelAttributes, EditAttributes},
            {LabelFileTimeCreated, EditFileTimeCreated},
            {LabelFileTimeModified, EditFileTimeModified}};
}
