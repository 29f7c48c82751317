/*
 * Wraps zlib, libdeflate and libb2 behind TDigestCore and picks the wrapper by type and library.
 * The CRC32 pair shares one template that differs only in its step function; the BLAKE2 pair
 * shares another that takes the library's functions as template arguments. Requests for other
 * libraries go on to CreateDigestCore.
 */
#include "engine/DigestTrials.h"

#include <blake2.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {

template <class Step> class TCRC32Core final : public TDigestCore {
public:
    void Init() override { CRC = 0; }
    void Update(const void* buffer, std::size_t count) override {
        CRC = Step::Run(CRC, static_cast<const unsigned char*>(buffer), count);
    }
    void Final(std::uint8_t* digest) override {
        // Shifts of 24, 16, 8 and 0: 0xCBF43926 comes out as CB F4 39 26.
        for (int i = 0; i < 4; ++i)
            digest[i] = std::uint8_t(CRC >> (24 - 8 * i));
        CRC = 0;
    }
    std::size_t DigestSize() const override { return 4; }

private:
    std::uint32_t CRC = 0;
};

struct TZlibStep {
    static std::uint32_t Run(std::uint32_t crc, const unsigned char* p, std::size_t n) {
        // A 5 GiB buffer runs as 4294967295 bytes and then 1073741825, each call continuing from
        // the last CRC. An empty buffer skips the loop and keeps crc, where crc32 given a null
        // pointer would return its initial value.
        while (n > 0) { // zlib counts in uInt
            const auto piece = uInt(std::min<std::size_t>(n, UINT_MAX));
            crc = std::uint32_t(crc32(crc, p, piece));
            p += piece;
            n -= piece;
        }
        return crc;
    }
};
struct TDeflateStep {
    static std::uint32_t Run(std::uint32_t crc, const unsigned char* p, std::size_t n) {
        return libdeflate_crc32(crc, p, n);
    }
};

// libb2 picks its SIMD code (SSE2 to AVX, XOP) at run time.
template <class State, int (*InitStep)(State*, std::size_t),
          int (*UpdateStep)(State*, const std::uint8_t*, std::size_t),
          int (*FinalStep)(State*, std::uint8_t*, std::size_t), std::size_t Size>
class TB2Core final : public TDigestCore {
public:
    TB2Core() { Init(); }
    // Size goes into BLAKE2's parameter block, so it shapes the whole digest and must equal the
    // length given to FinalStep.
    void Init() override { InitStep(&Engine, Size); }
    void Update(const void* buffer, std::size_t count) override {
        UpdateStep(&Engine, static_cast<const std::uint8_t*>(buffer), count);
    }
    void Final(std::uint8_t* digest) override {
        FinalStep(&Engine, digest, Size);
        // A finalized BLAKE2 state takes no more data, so it is set up afresh for the next
        // computation.
        Init();
    }
    std::size_t DigestSize() const override { return Size; }

private:
    State Engine{};
};
using TB2bCore = TB2Core<blake2b_state, blake2b_init, blake2b_update, blake2b_final, 64>;
using TB2sCore = TB2Core<blake2s_state, blake2s_init, blake2s_update, blake2s_final, 32>;

} // namespace

std::unique_ptr<TDigestCore> CreateTrialDigestCore(THashType t, TDigestLibrary lib) {
    switch (lib) {
    case TDigestLibrary::Zlib:
        return t == htCRC32 ? std::make_unique<TCRC32Core<TZlibStep>>() : nullptr;
    case TDigestLibrary::Deflate:
        return t == htCRC32 ? std::make_unique<TCRC32Core<TDeflateStep>>() : nullptr;
    case TDigestLibrary::B2:
        if (t == htBLAKE2b)
            return std::make_unique<TB2bCore>();
        if (t == htBLAKE2s)
            return std::make_unique<TB2sCore>();
        return nullptr;
    default:
        return CreateDigestCore(t, lib);
    }
}
