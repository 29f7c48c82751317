// The log viewer on a large log: opening it, sorting by a column, one keystroke in the find
// field, copying every row; saving a log of a million entries, in slices into a new file
// against the writer writing line by line onto the target; and "Show only problems" in the
// verification window's table of a million entries. Headless (offscreen); the log is made in
// memory, the list under $SUMORA_BENCH_DIR (default /tmp) and removed at exit.
#include "engine/HashResults.h"
#include "engine/SumoraList.h"
#include "export/VerificationWriter.h"
#include "pipeline/ChecksumVerifier.h"
#include "ui/Forms.h"
#include "ui/fLogViewer.h"
#include "ui/fVerify.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// 232 bytes of digests: the classic ten, as the window computes them by default.
const THashFileList& largeLog(int count) {
    static THashFileList log;
    static const char* const digests[] = {
        "352441C2",
        "da853b0d3f88d99b30283a69e6ded6bb",
        "a448017aaf21d8525fc10ae87aa6729d",
        "900150983cd24fb0d6963f7d28e17f72",
        "a9993e364706816aba3e25717850c26c9cd0d89d",
        "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
        "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3"
        "FEEBBD454D4423643CE80E2A9AC94FA54CA49F",
        "C14A12199C66E4BA84636B0F69144C77",
        "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC",
        "a448017aaf21d8525fc10ae87aa6729d"};
    while (log.Count() < count) {
        const int i = log.Count();
        auto f = std::make_unique<THashFile>("/srv/archive/flat/file-" +
                                             std::to_string(i * 7919 % count) + ".bin");
        f->Properties.Valid = true;
        f->Properties.Size = 16 + i % 1000;
        for (THashType t = htFirst; t <= htLastClassic; ++t)
            f->Hashes.SetHash(t, digests[t - 1]);
        log.Add(std::move(f));
    }
    return log;
}

void BM_OpenViewer(benchmark::State& state) {
    const THashFileList& log = largeLog(int(state.range(0)));
    for (auto _ : state) {
        TFormLogViewer v;
        v.Show(&log);
        v.show();
        QApplication::processEvents(); // laid out and painted
        benchmark::DoNotOptimize(v.ListView()->model()->rowCount());
    }
}
BENCHMARK(BM_OpenViewer)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_SortByColumn(benchmark::State& state) {
    const THashFileList& log = largeLog(200000);
    TFormLogViewer v;
    v.Show(&log);
    v.show();
    QApplication::processEvents();
    bool down = false;
    for (auto _ : state) {
        v.ListView()->sortByColumn(int(state.range(0)),
                                   down ? Qt::DescendingOrder : Qt::AscendingOrder);
        QApplication::processEvents();
        down = !down;
    }
}
// Name, size, MD5.
BENCHMARK(BM_SortByColumn)
    ->Arg(1)
    ->Arg(2)
    ->Arg(TLogViewerModel::HashColumn(htMD5))
    ->Unit(benchmark::kMillisecond);

void BM_FindKeystroke(benchmark::State& state) {
    const THashFileList& log = largeLog(200000);
    TFormLogViewer v;
    v.Show(&log);
    v.show();
    QApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        // One key more, one key less: each refilters every row.
        v.FilterEdit()->setText(typed ? QStringLiteral("file-1999") : QStringLiteral("file-199"));
        QApplication::processEvents();
        typed = !typed;
    }
}
BENCHMARK(BM_FindKeystroke)->Unit(benchmark::kMillisecond);

// Copy to clipboard with no row selected: every row's text, made once as UTF-8.
void BM_CopyAllRows(benchmark::State& state) {
    const THashFileList& log = largeLog(200000);
    TFormLogViewer v;
    v.Show(&log);
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = std::size_t(v.SelectedRowsBytes().size());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_CopyAllRows)->Unit(benchmark::kMillisecond);

// The same by the Copy button, in slices: the longest the window's event loop waits between
// two turns while a million rows are copied ("hold-up"), and the whole copy.
void BM_CopyAllRowsInSlices(benchmark::State& state) {
    const THashFileList& log = largeLog(1000000);
    TFormLogViewer v;
    v.Show(&log);
    auto* button = v.findChild<QToolButton*>("TB_CopyToClipboard");
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer turn;
        turn.start();
        button->click();
        state.counters["start ms"] = double(turn.nsecsElapsed()) / 1e6;
        longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
        while (v.Copying()) {
            turn.restart();
            QCoreApplication::processEvents();
            longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["hold-up ms"] = longest;
}
BENCHMARK(BM_CopyAllRowsInSlices)->Unit(benchmark::kMillisecond)->Iterations(2);

std::string listPath() {
    const char* base = std::getenv("SUMORA_BENCH_DIR");
    return std::string(base && *base ? base : "/tmp") + "/sumora-bench-log-" +
           std::to_string(::getpid()) + ".md5";
}

TVerificationWriter writerOver(const THashFileList& log, int& cursor) {
    TVerificationWriter writer;
    writer.Format = vfSUM;
    writer.HashType = htMD5;
    writer.UseFullPath = true;
    writer.OnNextFile = [&log, &cursor](const THashFile*& entry) {
        if (cursor >= log.Count())
            return false;
        entry = log.Items(cursor++);
        return true;
    };
    return writer;
}

// 0: in slices of 512 entries into a new file that replaces the target; 1: SaveToFile, one
// write per line onto the target.
void BM_SaveLog(benchmark::State& state) {
    const THashFileList& log = largeLog(1000000);
    const std::string path = listPath();
    for (auto _ : state) {
        int cursor = 0;
        const TVerificationWriter writer = writerOver(log, cursor);
        if (state.range(0) == 0) {
            TVerificationFileSave save(writer, path);
            while (save.WriteSome(512)) {
            }
            save.Finish();
        } else {
            writer.SaveToFile(path);
        }
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * log.Count());
}
BENCHMARK(BM_SaveLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A million entries checked, one in ten a problem (a file that is not there), the rest OK.
const TChecksumVerifier& checkedList(int count) {
    static TChecksumVerifier verifier;
    if (verifier.Count() == count)
        return verifier;
    const THashList empty = HashBytes("", HashTypeBit(htMD5));
    char name[64];
    for (int i = 0; i < count; ++i) {
        TChecksumEntry e;
        std::snprintf(name, sizeof name, "dir%03d/file_%07d.dat", i % 1000, i);
        e.Line = i + 1;
        e.Name = name;
        e.Path = "/nonexistent-sumora-bench/" + e.Name;
        e.Digest = empty.GetHash(htMD5);
        e.Types = HashTypeBit(htMD5);
        verifier.Add(std::move(e));
    }
    THashTypes types = 0;
    std::vector<std::string> paths;
    int n = 0;
    while (verifier.NextBatch(types, paths))
        for (const std::string& path : paths)
            if (n++ % 10 == 0)
                verifier.FileFailed(path, "No such file or directory");
            else
                verifier.FileDone(path, empty);
    return verifier;
}

// Ticking "Show only problems" and clearing it again, each with the view laid out and painted.
void BM_ProblemsOnlyToggle(benchmark::State& state) {
    const TChecksumVerifier& verifier = checkedList(int(state.range(0)));
    TVerifyModel model(verifier);
    model.Reset();
    QTableView view;
    view.setModel(&model);
    SetUpRowView(&view, 6);
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();
    bool on = true;
    for (auto _ : state) {
        model.SetProblemsOnly(on);
        QApplication::processEvents();
        on = !on;
    }
    state.counters["rows_shown"] = model.rowCount();
}
BENCHMARK(BM_ProblemsOnlyToggle)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
