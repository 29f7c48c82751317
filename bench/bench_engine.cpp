#include "SumoraList.h"

#include <benchmark/benchmark.h>

#include <vector>

// Throughput over the worker's 262,144-byte read buffer: each type alone, then all ten.
static void BM_HashBuffer(benchmark::State& state) {
    const THashTypes types = state.range(0) == 0 ? AllHashTypes() : HashTypeBit(THashType(state.range(0)));
    std::vector<char> buffer(262144);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = char(i * 131 + 7);
    TSumoraList set;
    set.Init(types);
    for (auto _ : state) {
        set.Update(buffer.data(), std::uint32_t(buffer.size()));
        benchmark::ClobberMemory();
    }
    set.Final();
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(buffer.size()));
    state.SetLabel(state.range(0) == 0 ? "all ten" : HashTypeName(THashType(state.range(0))));
}
BENCHMARK(BM_HashBuffer)->DenseRange(1, 10)->Arg(0);
