#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// Many short strings packed into blocks that never move, each named by a number that holds
// where it starts and how long it is: a string costs its bytes and the eight of its number,
// where a std::string costs 32 and a heap block once it is longer than 15 bytes.
class TStringBlocks {
public:
    using TRef = std::uint64_t;
    // The longest string a block takes.
    static constexpr std::size_t kMaxSize = std::size_t(1) << 16;

    // The number of a copy of text, which must not be longer than kMaxSize. The number leaves
    // its top bit clear, for a caller's flag.
    TRef Add(std::string_view text) {
        if (Blocks.empty() || Used + text.size() > kMaxSize) {
            Blocks.push_back(std::make_unique_for_overwrite<char[]>(kMaxSize));
            Used = 0;
        }
        if (!text.empty())
            std::memcpy(Blocks.back().get() + Used, text.data(), text.size());
        const TRef offset = (Blocks.size() - 1) * kMaxSize + Used;
        Used += text.size();
        return offset << kSizeBits | text.size();
    }

    std::string_view At(TRef ref) const {
        const TRef offset = ref >> kSizeBits;
        return {Blocks[offset / kMaxSize].get() + offset % kMaxSize,
                std::size_t(ref & ((TRef(1) << kSizeBits) - 1))};
    }

private:
    static constexpr int kSizeBits = 17; // kMaxSize itself fits
    std::vector<std::unique_ptr<char[]>> Blocks;
    std::size_t Used = 0; // bytes taken in the last block
};
