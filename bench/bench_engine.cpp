#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "engine/SumoraList.h"

#include <benchmark/benchmark.h>
#include <cryptopp/md2.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <zlib.h>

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

// Through the algorithm set, as the worker drives it: each type alone (1..10), all ten (0).
void BM_Set(benchmark::State& state) {
    const THashTypes types =
        state.range(0) == 0 ? AllHashTypes() : HashTypeBit(THashType(state.range(0)));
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
BENCHMARK(BM_Set)->DenseRange(1, 10)->Arg(0);

// The bare library calls the adapters wrap, for the cost of the wrapping.
template <class Hash> void bareCryptopp(benchmark::State& state) {
    const std::vector<char>& b = buffer();
    Hash h;
    for (auto _ : state) {
        h.Update(reinterpret_cast<const CryptoPP::byte*>(b.data()), b.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.size()));
}

void BM_BareCRC32(benchmark::State& state) {
    const std::vector<char>& b = buffer();
    uLong crc = 0;
    for (auto _ : state) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(b.data()), uInt(b.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.size()));
}
BENCHMARK(BM_BareCRC32);
BENCHMARK_TEMPLATE(bareCryptopp, CryptoPP::Weak::MD2)->Name("BM_BareMD2");
BENCHMARK_TEMPLATE(bareCryptopp, CryptoPP::Weak::MD4)->Name("BM_BareMD4");
BENCHMARK_TEMPLATE(bareCryptopp, CryptoPP::Weak::MD5)->Name("BM_BareMD5");
BENCHMARK_TEMPLATE(bareCryptopp, CryptoPP::SHA1)->Name("BM_BareSHA1");
BENCHMARK_TEMPLATE(bareCryptopp, CryptoPP::SHA256)->Name("BM_BareSHA256");
BENCHMARK_TEMPLATE(bareCryptopp, CryptoPP::SHA512)->Name("BM_BareSHA512");
BENCHMARK_TEMPLATE(bareCryptopp, CryptoPP::RIPEMD128)->Name("BM_BareRipeMD128");
BENCHMARK_TEMPLATE(bareCryptopp, CryptoPP::RIPEMD160)->Name("BM_BareRipeMD160");

} // namespace
