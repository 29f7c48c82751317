// The file view on its own: a record followed as the job reports on it.

#include "ui/FileView.h"
#include "config/Config.h"
#include "engine/HashResults.h"
#include "pipeline/DisplayText.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

class FileViewTest : public QObject {
    Q_OBJECT

    static THashFile record(const std::string& name, std::int64_t size, const char* md5) {
        THashFile f(name);
        f.Properties.Valid = true;
        f.Properties.Size = size;
        f.Hashes.SetHash(htMD5, md5);
        return f;
    }

private slots:
    void init() {
        Config.SetDefaults();
        Config.UpperCaseHash = false;
    }

    // Each part is drawn once it has arrived and only then; events about another record are
    // ignored; a new file clears what the last one left.
    void drawsWhatArrivedOfTheFileItFollows() {
        QMenu menu;
        TFileView view(&menu);
        view.Grid()->SetSelected(HashTypeBit(htMD5));
        THashFile a = record("/a", 400000, "900150983cd24fb0d6963f7d28e17f72");
        THashFile b = record("/b", 7, "d41d8cd98f00b204e9800998ecf8427e");
        std::vector<std::string> shown;
        view.OnFileShown = [&](const THashFile& f) { shown.push_back(f.FileName); };

        view.Follow(&a);
        view.InfoArrived(&b);
        view.Done(&b);
        view.Refresh();
        QCOMPARE(shown, std::vector<std::string>{"/a"});
        QCOMPARE(view.EditFileSize->text(), QString());
        QCOMPARE(view.Grid()->Text(htMD5), QString());

        view.InfoArrived(&a);
        view.Refresh();
        QCOMPARE(view.EditFileSize->text(), QString::fromStdString(SizeToText(400000)));
        QCOMPARE(view.Grid()->Text(htMD5), QString());
        view.Done(&a);
        view.Refresh();
        view.Refresh();
        QCOMPARE(view.Grid()->Text(htMD5), QString("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(shown.size(), std::size_t(1));

        view.Follow(&b);
        view.Refresh();
        QCOMPARE(shown, (std::vector<std::string>{"/a", "/b"}));
        QCOMPARE(view.EditFileSize->text(), QString());
        QCOMPARE(view.Grid()->Text(htMD5), QString());

        // A cleared log: nothing is followed, and what is shown stays until a new file.
        view.Done(&b);
        view.Follow(nullptr);
        view.Refresh();
        QCOMPARE(view.Grid()->Text(htMD5), QString());
    }

    // A file hashed for a verification has only the types its list needed: ticked rows are
    // never half filled, and unticked ones never show what a list needed.
    void showsTheTickedDigestsOnlyWhenAllWereComputed() {
        QMenu menu;
        TFileView view(&menu);
        view.Grid()->SetSelected(HashTypeBit(htMD5) | HashTypeBit(htSHA1));
        THashFile listed = record("/listed", 3, "900150983cd24fb0d6963f7d28e17f72");
        view.Follow(&listed);
        view.InfoArrived(&listed);
        view.Done(&listed);
        view.Refresh();
        QCOMPARE(view.EditFileSize->text(), QString::fromStdString(SizeToText(3)));
        QCOMPARE(view.Grid()->Text(htMD5), QString());
        QCOMPARE(view.Grid()->Text(htSHA1), QString());

        THashFile more = record("/more", 3, "900150983cd24fb0d6963f7d28e17f72");
        more.Hashes.SetHash(htSHA1, "a9993e364706816aba3e25717850c26c9cd0d89d");
        more.Hashes.SetHash(htCRC32, "352441c2");
        view.Follow(&more);
        view.Done(&more);
        view.Refresh();
        QCOMPARE(view.Grid()->Text(htMD5), QString("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(view.Grid()->Text(htSHA1), QString("a9993e364706816aba3e25717850c26c9cd0d89d"));
        QCOMPARE(view.Grid()->Text(htCRC32), QString());
    }

    // A hidden row is never ticked, and ticking asks only for rows that are shown.
    void hiddenRowsAreNeverTicked() {
        QMenu menu;
        TFileView view(&menu);
        THashGrid* grid = view.Grid();
        QCOMPARE(grid->Shown(), ClassicHashTypes());
        grid->SetSelected(AllHashTypes());
        QCOMPARE(grid->Selected(), ClassicHashTypes());
        std::vector<THashTypes> told;
        connect(grid, &THashGrid::SelectionChanged, this, [&](THashTypes t) { told.push_back(t); });
        grid->SetShown(HashTypeBit(htSHA1) | HashTypeBit(htXXH3));
        QCOMPARE(grid->Selected(), HashTypeBit(htSHA1));
        QCOMPARE(told, std::vector<THashTypes>{HashTypeBit(htSHA1)});
        grid->SetSelected(AllHashTypes());
        QCOMPARE(grid->Selected(), HashTypeBit(htSHA1) | HashTypeBit(htXXH3));
        QVERIFY(grid->Row(htXXH3).Edit->isVisibleTo(&view));
        QVERIFY(!grid->Row(htMD5).Edit->isVisibleTo(&view));
    }

    void factsPairEachLabelWithItsField() {
        QMenu menu;
        TFileView view(&menu);
        const auto facts = view.Facts();
        QCOMPARE(int(facts.size()), 4);
        QCOMPARE(facts[0].second, view.EditFileSize);
        QCOMPARE(facts[3].first->objectName(), QString("LabelFileTimeModified"));
    }
};

QTEST_MAIN(FileViewTest)
#include "FileViewTest.moc"
