// The hash log of a folder of tens of thousands of small files, as the window's job keeps it:
// what each entry says, and what each entry costs.

#include "session/HashJob.h"

#include "engine/Adapters.h"
#include "engine/HashTypes.h"
#include "pipeline/Queues.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <vector>

// Every allocation of the program counted as the allocator holds it: the usable size of the
// block and the allocator's own word before it. The live total tells what a set of objects
// owns, whichever thread made them.
namespace {

std::atomic<long long> LiveBytes{0};

constexpr long long kChunkHeader = sizeof(std::size_t);

void* countedAlloc(std::size_t size, std::size_t align = 0) {
    void* p = nullptr;
    if (align > alignof(std::max_align_t)) {
        if (posix_memalign(&p, align, size ? size : 1) != 0)
            p = nullptr;
    } else {
        p = std::malloc(size ? size : 1);
    }
    if (!p)
        throw std::bad_alloc();
    LiveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)) + kChunkHeader,
                        std::memory_order_relaxed);
    return p;
}

void countedFree(void* p) noexcept {
    if (!p)
        return;
    LiveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)) + kChunkHeader,
                        std::memory_order_relaxed);
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) {
    return countedAlloc(size);
}
void* operator new[](std::size_t size) {
    return countedAlloc(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return countedAlloc(size, std::size_t(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return countedAlloc(size, std::size_t(align));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    countedFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    countedFree(p);
}

class HashLogTest : public QObject {
    Q_OBJECT

    // Paths about as long as a user's: /tmp/qt_temp-XXXXXX/ and this make some 75 bytes.
    static constexpr const char* kFolder = "a-folder-of-thirty-thousand-small-files";
    static constexpr int kFiles = 30000;
    // What the window may hold for each file of its log, all of it.
    static constexpr long long kGoalBytesPerFile = 600;

    std::unique_ptr<QTemporaryDir> Dir;
    std::unique_ptr<TFileQueue> Queue;
    std::unique_ptr<THashJob> Job;
    std::vector<std::string> Names;   // in byte order
    std::vector<QByteArray> Contents; // by name
    long long BytesPerEntry = -1;

    // Files of 0 to 60 bytes, each different; the names in an order the file system does
    // not keep, so the log's order is the walk's own.
    bool writeFolder() {
        if (!QDir(Dir->path()).mkdir(QString::fromLatin1(kFolder)))
            return false;
        std::vector<std::pair<std::string, QByteArray>> files;
        for (int i = 0; i < kFiles; ++i) {
            const int n = (i * 7919) % kFiles;
            QByteArray data;
            for (int k = 0; k < i % 61; ++k)
                data.append(char((n * 31 + k * 17) & 0xFF));
            data.append(QByteArray::number(n));
            const std::string name =
                (n % 3 == 0 ? "F" : "f") + std::to_string(n) + (n % 5 == 0 ? ".Bin" : ".bin");
            QFile f(
                Dir->filePath(QString::fromLatin1(kFolder) + '/' + QString::fromStdString(name)));
            if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
                return false;
            files.emplace_back(name, data);
        }
        std::sort(files.begin(), files.end());
        for (auto& [name, data] : files) {
            Names.push_back(name);
            Contents.push_back(data);
        }
        return true;
    }

    std::string folderPath() const {
        return QFile::encodeName(Dir->filePath(QString::fromLatin1(kFolder))).toStdString();
    }

private slots:
    // One run over the folder serves every test: the log is read, then released.
    void initTestCase() {
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
        QVERIFY(writeFolder());
        Queue = std::make_unique<TFileQueue>();
        Job = std::make_unique<THashJob>(*Queue);
        Job->SetHashTypes(ClassicHashTypes());
        Job->Start();
        Job->Submit({folderPath()});
        QVERIFY(QTest::qWaitFor([&] { return !Job->Busy() && !Job->WorkerBusy(); }, 120000));
        QCOMPARE(Job->Log().Count(), kFiles);
    }

    void cleanupTestCase() {
        Job.reset();
        Queue.reset();
        Dir.reset();
    }

    // Every file once, in byte order, under its full path.
    void theLogNamesEachFileInOrder() {
        const std::string folder = folderPath() + '/';
        for (int i = 0; i < kFiles; ++i)
            QCOMPARE(Job->Log().Items(i)->FileName, folder + Names[std::size_t(i)]);
    }

    // The digests of every file as Qt computes them where it can (ED2K of a file below one
    // block is its MD4), else as the type's own adapter does, and in the letter case the type
    // stores: lower case for MD2, MD4, MD5, SHA1 and ED2K, upper case for the others.
    void theLogHoldsEachFilesDigestsInTheirCase() {
        const std::pair<THashType, QCryptographicHash::Algorithm> byQt[] = {
            {htMD4, QCryptographicHash::Md4},       {htMD5, QCryptographicHash::Md5},
            {htSHA1, QCryptographicHash::Sha1},     {htSHA256, QCryptographicHash::Sha256},
            {htSHA512, QCryptographicHash::Sha512}, {htED2K, QCryptographicHash::Md4},
        };
        const THashType byAdapter[] = {htCRC32, htMD2, htRipeMD128, htRipeMD160};
        std::vector<std::unique_ptr<TSumora>> adapters;
        for (THashType t : byAdapter)
            adapters.push_back(HashTypeInfo(t)->Create());
        for (int i = 0; i < kFiles; ++i) {
            const THashFile& file = *Job->Log().Items(i);
            const QByteArray& data = Contents[std::size_t(i)];
            QCOMPARE(file.Hashes.Types, ClassicHashTypes());
            QVERIFY(file.ErrorText.empty());
            QCOMPARE(file.Properties.Size, std::int64_t(data.size()));
            for (auto [t, algorithm] : byQt) {
                const std::string hex =
                    QCryptographicHash::hash(data, algorithm).toHex().toStdString();
                QCOMPARE(file.Hashes.GetHash(t), ApplyHashCase(hex, HashTypeInfo(t)->UpperCase));
            }
            for (std::size_t k = 0; k < adapters.size(); ++k) {
                TSumora& a = *adapters[k];
                a.Init();
                a.Update(data.constData(), std::uint32_t(data.size()));
                a.Final();
                const std::string digest = a.GetDigest();
                QCOMPARE(file.Hashes.GetHash(byAdapter[k]), digest);
                QCOMPARE(digest, ApplyHashCase(digest, HashTypeInfo(byAdapter[k])->UpperCase));
            }
        }
    }

    // What emptying the log gives back, per entry: the record, its path, its digests and its
    // place in the log. It must leave room within the goal for the rest of the window.
    void eachEntryCostsLessThanTheGoal() {
        const long long before = LiveBytes.load();
        QVERIFY(Job->ClearLog());
        QCOMPARE(Job->Log().Count(), 0);
        BytesPerEntry = (before - LiveBytes.load()) / kFiles;
        qInfo("%lld bytes per entry", BytesPerEntry);
        // A record is at least its own size and its path's bytes; less means nothing was
        // counted.
        QVERIFY(BytesPerEntry >= static_cast<long long>(sizeof(THashFile) + folderPath().size()));
        QVERIFY2(BytesPerEntry <= kGoalBytesPerFile,
                 qPrintable(QString::number(BytesPerEntry) + " bytes per entry"));
    }
};

QTEST_GUILESS_MAIN(HashLogTest)
#include "HashLogTest.moc"
