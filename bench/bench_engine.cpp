#include "engine/DigestTrials.h"
#include "engine/SumoraList.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr std::size_t kBuffer = 262144; // the worker's read buffer

const std::vector<char>& buffer() {
    static const std::vector<char> b = [] {
        std::vector<char> v(kBuffer);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = char(i * 131 + 7);
        return v;
    }();
    return b;
}

std::string label(std::int64_t type) {
    return type == 0 ? "all ten" : HashTypeName(THashType(type));
}

// Through the algorithm set, as the worker drives it: each type alone, the classic ten (0).
void BM_Set(benchmark::State& state) {
    const THashTypes types =
        state.range(0) == 0 ? ClassicHashTypes() : HashTypeBit(THashType(state.range(0)));
    const std::vector<char>& b = buffer();
    TSumoraList set;
    set.Init(types);
    for (auto _ : state) {
        set.Update(b.data(), std::uint32_t(b.size()));
        benchmark::ClobberMemory();
    }
    set.Final();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.size()));
    state.SetLabel(label(state.range(0)));
}
BENCHMARK(BM_Set)->DenseRange(htFirst, htLast)->Arg(0);

// The eight types rhash also has, and all ten, on one lane and split over two and three, fed
// through the ring as the worker feeds it. Wall time: the lanes are threads.
void BM_Lanes(benchmark::State& state) {
    const THashTypes eight = ClassicHashTypes() & ~HashTypeBit(htMD2) & ~HashTypeBit(htRipeMD128);
    const THashTypes types = state.range(0) == 8 ? eight : ClassicHashTypes();
    TSumoraList set;
    set.MaxLanes = int(state.range(1));
    set.Init(types);
    for (auto _ : state) {
        char* b = set.NextBuffer(kBuffer); // what it holds does not change the speed
        set.UpdateBuffer(b, kBuffer);
    }
    set.Final();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBuffer));
    state.SetLabel(std::to_string(state.range(0)) + " types, " + std::to_string(set.LaneCount()) +
                   " lanes");
}
BENCHMARK(BM_Lanes)->ArgsProduct({{8, 10}, {1, 2, 3}})->UseRealTime();

// Every library's code for each type, side by side, through the core interface the adapters
// use; the engine takes the fastest (EngineDigestLibrary). OpenSSL's MD4 is in its legacy
// provider, which is not loaded, so it is not among them.
void BM_Core(benchmark::State& state) {
    const auto type = THashType(state.range(0));
    const auto lib = TDigestLibrary(state.range(1));
    std::unique_ptr<TDigestCore> core = CreateTrialDigestCore(type, lib);
    if (!core) {
        state.SkipWithError("not available");
        return;
    }
    const std::vector<char>& b = buffer();
    core->Init();
    for (auto _ : state) {
        core->Update(b.data(), b.size());
        benchmark::ClobberMemory();
    }
    std::uint8_t digest[64];
    core->Final(digest);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.size()));
    state.SetLabel(HashTypeName(type) + " " + DigestLibraryName(lib));
}

// Every library that has a type's code, as the binding tables and the trial cores say.
void coreArgs(benchmark::internal::Benchmark* b) {
    using L = TDigestLibrary;
    for (THashType type = htFirst; type <= htLast; ++type)
        for (L lib : {L::CryptoPP, L::OpenSSL, L::RHash, L::Zlib, L::ISAL, L::Deflate, L::B2,
                      L::XXHash, L::BLAKE3C})
            if (CreateTrialDigestCore(type, lib))
                b->Args({type, std::int64_t(lib)});
}
BENCHMARK(BM_Core)->Apply(coreArgs);

} // namespace
