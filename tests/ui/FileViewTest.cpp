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
