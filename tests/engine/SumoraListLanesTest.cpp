#include "Vectors.h"
#include "engine/ED2K.h"
#include "engine/Errors.h"
#include "engine/SumoraList.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr std::uint32_t kChunk = 65536; // the reader's buffer in these tests

THashList digestsAlone(std::string_view data, THashTypes types) {
    THashList list;
    for (THashType t = htFirst; t <= htLast; ++t) {
        if (!HasHashType(types, t))
            continue;
        auto a = TSumora::CreateByType(t);
        a->Init();
        a->UpdateString(data);
        a->Final();
        list.SetHash(t, a->GetDigest());
    }
    return list;
}

// Feeds data as the worker does: fill a buffer of the ring, hand it over, take the next.
void feedThroughRing(TSumoraList& set, std::string_view data) {
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
        const auto n = std::uint32_t(std::min<std::size_t>(kChunk, data.size() - at));
        char* buffer = set.NextBuffer(kChunk);
        std::memcpy(buffer, data.data() + at, n);
        set.UpdateBuffer(buffer, n);
    }
}

struct TLaneCase {
    const char* Name;
    THashTypes Types;
    int MaxLanes;
    int Lanes; // what the plan must make of it
    std::vector<std::size_t> Sizes;
};

class LanesTest : public testing::TestWithParam<TLaneCase> {};

TEST_P(LanesTest, DigestsEqualEachTypeAloneAtEverySize) {
    const TLaneCase& c = GetParam();
    TSumoraList set;
    set.MaxLanes = c.MaxLanes;
    for (std::size_t size : c.Sizes) {
        const std::string_view data(PseudoRandomBytes().data(), size);
        const THashList expected = digestsAlone(data, c.Types);

        // As the worker does, with the size known: ED2K beside MD4 within its first block
        // then takes MD4's digest.
        set.Init(c.Types, size);
        if (size > set.MinLaneBytes) {
            ASSERT_EQ(set.LaneCount(), c.Lanes) << size;
        }
        feedThroughRing(set, data);
        set.Final();
        THashList ring;
        set.GetDigests(ring);

        // The same set again, size unknown, by the call that returns only once the bytes are
        // hashed, in pieces that do not line up with the blocks.
        set.Init(c.Types);
        ASSERT_EQ(set.LaneCount(), c.Lanes) << size;
        for (std::size_t at = 0; at < size; at += 100003)
            set.Update(data.data() + at, std::uint32_t(std::min<std::size_t>(100003, size - at)));
        set.Final();
        THashList direct;
        set.GetDigests(direct);

        for (THashType t = htFirst; t <= htLast; ++t) {
            if (!HasHashType(c.Types, t))
                continue;
            EXPECT_EQ(ring.GetHash(t), expected.GetHash(t)) << HashTypeName(t) << " " << size;
            EXPECT_EQ(direct.GetHash(t), expected.GetHash(t)) << HashTypeName(t) << " " << size;
        }
    }
}

// Around MD2's and CRC32's 16 bytes, the 64- and 128-byte blocks of the others, the reader's
// buffer, more buffers than the ring holds, and ED2K's block.
const std::vector<std::size_t> kSmallSizes = {0,
                                              1,
                                              15,
                                              16,
                                              17,
                                              55,
                                              56,
                                              63,
                                              64,
                                              65,
                                              111,
                                              112,
                                              127,
                                              128,
                                              129,
                                              kChunk - 1,
                                              kChunk,
                                              kChunk + 1,
                                              TSumoraList::RingSize* kChunk + 1};
const std::vector<std::size_t> kAllSizes = [] {
    std::vector<std::size_t> s = kSmallSizes;
    s.insert(s.end(), {ED2KBlockSize - 1, ED2KBlockSize, ED2KBlockSize + 1});
    return s;
}();
constexpr THashTypes kAllButMD2 = ClassicHashTypes() & ~HashTypeBit(htMD2);
constexpr THashTypes kNewer = AllHashTypes() & ~ClassicHashTypes();

INSTANTIATE_TEST_SUITE_P(
    Lanes, LanesTest,
    testing::Values(TLaneCase{"AllTenOneLane", ClassicHashTypes(), 1, 1, kSmallSizes},
                    // MD2 bounds the ten: a lane of its own, the nine in another.
                    TLaneCase{"AllTenTwoLanes", ClassicHashTypes(), 2, 2, kSmallSizes},
                    TLaneCase{"AllTenThreeAllowed", ClassicHashTypes(), 3, 2, kSmallSizes},
                    // MD2 bounds every type as well; the thirteen newer ones, SHA-3 the
                    // costliest, fill three lanes.
                    TLaneCase{"EveryTypeThreeAllowed", AllHashTypes(), 3, 2, kSmallSizes},
                    TLaneCase{"NewerThirteenThreeLanes", kNewer, 3, 3, kSmallSizes},
                    TLaneCase{"NineOneLane", kAllButMD2, 1, 1, kAllSizes},
                    TLaneCase{"NineTwoLanes", kAllButMD2, 2, 2, kAllSizes},
                    TLaneCase{"NineThreeLanes", kAllButMD2, 3, 3, kAllSizes},
                    // One type that one core cannot carry: a lane of its own beside the reader.
                    TLaneCase{"MD5OwnLane", HashTypeBit(htMD5), 2, 1, kAllSizes},
                    TLaneCase{"MD2AndCRC32OwnLane", HashTypeBit(htMD2) | HashTypeBit(htCRC32), 3, 1,
                              kSmallSizes}),
    [](const testing::TestParamInfo<TLaneCase>& info) { return std::string(info.param.Name); });

struct TPlanCase {
    const char* Name;
    THashTypes Types;
    std::uint64_t Size;
    bool OnCallingThread;
};

class PlanTest : public testing::TestWithParam<TPlanCase> {};

TEST_P(PlanTest, RunsOnTheCallingThreadOnlyWhereOneCoreKeepsUp) {
    TSumoraList set;
    set.MaxLanes = 4;
    set.Init(GetParam().Types, GetParam().Size);
    EXPECT_EQ(set.LaneCount(), 1);
    EXPECT_EQ(set.OnCallingThread(), GetParam().OnCallingThread);
    set.MaxLanes = 1;
    set.Init(GetParam().Types, GetParam().Size);
    EXPECT_TRUE(set.OnCallingThread());
}

INSTANTIATE_TEST_SUITE_P(
    Selections, PlanTest,
    testing::Values(
        TPlanCase{"CRC32AndSHA1", HashTypeBit(htCRC32) | HashTypeBit(htSHA1), UINT64_MAX, true},
        TPlanCase{"MD4", HashTypeBit(htMD4), UINT64_MAX, true},
        TPlanCase{"None", 0, UINT64_MAX, true},
        // An input that fits in one buffer is not worth the hand-over.
        TPlanCase{"AllInOneBuffer", AllHashTypes(), 262144, true},
        TPlanCase{"SHA3_512", HashTypeBit(htSHA3_512), UINT64_MAX, false},
        TPlanCase{"XXH3AndCRC32C", HashTypeBit(htXXH3) | HashTypeBit(htCRC32C), UINT64_MAX, true},
        TPlanCase{"RipeMD160InOneBuffer", HashTypeBit(htRipeMD160), 262144, true},
        // Reading the next buffer overlaps hashing this one.
        TPlanCase{"RipeMD160", HashTypeBit(htRipeMD160), UINT64_MAX, false},
        TPlanCase{"MD2", HashTypeBit(htMD2), UINT64_MAX, false}),
    [](const testing::TestParamInfo<TPlanCase>& info) { return std::string(info.param.Name); });

// ED2K of data within its first block is MD4 of it: beside MD4 and with the size known, it
// takes MD4's digest instead of hashing the bytes again. At a block and beyond, or without
// MD4 or the size, it hashes them itself.
TEST(Lanes, ED2KBesideMD4BorrowsItsDigestOnlyWithinTheFirstBlock) {
    struct Case {
        THashTypes Types;
        std::uint64_t Size;
        bool Borrows;
    };
    const THashTypes both = HashTypeBit(htMD4) | HashTypeBit(htED2K);
    for (int lanes : {1, 3}) {
        TSumoraList set;
        set.MaxLanes = lanes;
        for (const Case& c : {Case{both, 0, true}, Case{both, 1000, true},
                              Case{both | HashTypeBit(htSHA1), ED2KBlockSize - 1, true},
                              Case{both, ED2KBlockSize, false},
                              Case{both, ED2KBlockSize + 1, false}, Case{both, UINT64_MAX, false},
                              Case{HashTypeBit(htED2K) | HashTypeBit(htMD5), 1000, false}}) {
            const std::uint64_t size = std::min<std::uint64_t>(c.Size, ED2KBlockSize + 1);
            const std::string_view data(PseudoRandomBytes().data(), std::size_t(size));
            set.Init(c.Types, c.Size);
            EXPECT_EQ(static_cast<const TSumoraED2K&>(*set.Items[htED2K]).Borrows(), c.Borrows)
                << c.Size;
            feedThroughRing(set, data);
            set.Final();
            THashList list;
            set.GetDigests(list);
            const THashList alone = digestsAlone(data, HashTypeBit(htED2K) | HashTypeBit(htMD4));
            EXPECT_EQ(list.GetHash(htED2K), alone.GetHash(htED2K)) << c.Size << " " << lanes;
            TSumoraED2K ed2k; // the digest other tools give at a block boundary
            ed2k.Init();
            ed2k.UpdateString(data);
            ed2k.Final();
            EXPECT_EQ(list.ED2KWithEmptyBlock(), ed2k.GetDigestWithEmptyBlock()) << c.Size;
            if (c.Borrows) {
                EXPECT_EQ(list.GetHash(htED2K), alone.GetHash(htMD4)) << c.Size;
            }
        }
    }
}

// A caller that feeds a whole block after saying less gets an error, never a wrong ED2K.
TEST(Lanes, MoreBytesThanDeclaredFailRatherThanGiveAWrongED2K) {
    TSumoraList set;
    set.Init(HashTypeBit(htMD4) | HashTypeBit(htED2K), 1000);
    feedThroughRing(set, std::string_view(PseudoRandomBytes().data(), ED2KBlockSize));
    EXPECT_THROW(set.Final(), ESumoraError);
    // Below a block the borrowed digest is still right, and the set serves the next file.
    set.Init(HashTypeBit(htMD4) | HashTypeBit(htED2K), 1000);
    feedThroughRing(set, std::string_view(PseudoRandomBytes().data(), 5000));
    set.Final();
    THashList list;
    set.GetDigests(list);
    EXPECT_EQ(list.GetHash(htED2K),
              digestsAlone(std::string_view(PseudoRandomBytes().data(), 5000), HashTypeBit(htED2K))
                  .GetHash(htED2K));
}

TEST(Lanes, AbandonedComputationLeavesTheSetReadyForTheNext) {
    TSumoraList set;
    set.MaxLanes = 3;
    const std::string_view data(PseudoRandomBytes().data(), 3 * TSumoraList::RingSize * kChunk);
    for (int round = 0; round < 3; ++round) {
        set.Init(kAllButMD2);
        ASSERT_EQ(set.LaneCount(), 3);
        feedThroughRing(set, data.substr(0, std::size_t(round + 1) * 5 * kChunk));
        set.Abandon(); // a skip: the lanes drop what they have not begun
        set.Init(kAllButMD2);
        feedThroughRing(set, data);
        set.Final();
        THashList list;
        set.GetDigests(list);
        const THashList expected = digestsAlone(data, kAllButMD2);
        for (THashType t = htFirst; t <= htLast; ++t)
            EXPECT_EQ(list.GetHash(t), expected.GetHash(t)) << HashTypeName(t) << " " << round;
    }
}

// The cost a set of types will take, by the plan Init makes, and the type that takes most of
// it: MD2 among the classic ten, on one core or beside the others in lanes. A type that shares
// the slowest lane with no other saves the whole difference to the next lane.
TEST(Lanes, CostliestTypeIsTheOneWhoseLeavingOutSavesMost) {
    double share = 0;
    for (int lanes : {1, 2, 4}) {
        SCOPED_TRACE(lanes);
        EXPECT_EQ(TSumoraList::CostliestType(ClassicHashTypes(), lanes, share), htMD2);
        EXPECT_GT(share, 0.9);
        const double all = TSumoraList::PlannedNsPerByte(ClassicHashTypes(), lanes);
        const double without =
            TSumoraList::PlannedNsPerByte(ClassicHashTypes() & ~HashTypeBit(htMD2), lanes);
        EXPECT_NEAR(share, 1 - without / all, 1e-9);
    }
    // In lanes, the slowest lane sets the pace: MD2 alone in its lane costs what it costs
    // alone; on one core, everything adds up.
    EXPECT_DOUBLE_EQ(TSumoraList::PlannedNsPerByte(ClassicHashTypes(), 4),
                     HashTypeInfo(htMD2)->NsPerByte);
    EXPECT_GT(TSumoraList::PlannedNsPerByte(ClassicHashTypes(), 1), HashTypeInfo(htMD2)->NsPerByte);
    // Two cheap types: the dearer of them, for what little it is; none of nothing.
    const THashTypes cheap = HashTypeBit(htCRC32) | HashTypeBit(htSHA256);
    EXPECT_EQ(TSumoraList::CostliestType(cheap, 2, share), htSHA256);
    EXPECT_LT(TSumoraList::PlannedNsPerByte(cheap, 2), TSumoraList::OneCoreNsPerByte);
    EXPECT_EQ(TSumoraList::CostliestType(0, 2, share), htNone);
    EXPECT_EQ(share, 0);
}

} // namespace
