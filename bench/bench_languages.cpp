// What a large catalogue costs the Language menu at every start: Scan reads each catalogue's
// header only, against reading the whole file to find it. The catalogue is about 134 MB,
// made under $SUMORA_BENCH_DIR (default /tmp) and removed at exit; after the first pass it
// comes from the page cache.
#include "config/TextFile.h"
#include "i18n/Languages.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class TCatalogueDir {
public:
    TCatalogueDir() {
        const char* base = std::getenv("SUMORA_BENCH_DIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/sumora-bench-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            std::abort();
        Path = tmpl;
        std::ofstream out(Path / "sumora.de.po", std::ios::binary);
        out << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
               "\"X-Language-Name: German\\n\"\n\"X-Language-Name-Native: Deutsch\\n\"\n\n";
        const std::string entry = "#: fmain.sstatusfinished\nmsgid \"Finished and a long text to "
                                  "make the file large\"\nmsgstr \"Fertig\"\n\n";
        for (std::size_t size = 0; size < 134'000'000; size += entry.size())
            out << entry;
    }
    ~TCatalogueDir() { fs::remove_all(Path); }
    fs::path Path;
};

const TCatalogueDir& catalogues() {
    static const TCatalogueDir dir;
    return dir;
}

void BM_ScanReadsTheHeader(benchmark::State& state) {
    const std::string folder = catalogues().Path.string();
    for (auto _ : state) {
        TLanguages languages;
        languages.Scan(folder, folder + "/Flags");
        if (languages.Entries.size() != 1)
            state.SkipWithError("catalogue not listed");
    }
}

// The former way, for comparison: the whole file is read, then its header found.
void BM_ReadWholeFileForTheHeader(benchmark::State& state) {
    const std::string file = (catalogues().Path / "sumora.de.po").string();
    for (auto _ : state) {
        std::string text;
        std::vector<std::string> items;
        if (!ReadTextFile(file, text) || !ReadHeaderText(text, items))
            state.SkipWithError("no header");
        benchmark::DoNotOptimize(items.data());
    }
}

} // namespace

BENCHMARK(BM_ScanReadsTheHeader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeFileForTheHeader)->Unit(benchmark::kMillisecond);
