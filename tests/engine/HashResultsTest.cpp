#include "engine/HashResults.h"
#include "engine/Errors.h"

#include <gtest/gtest.h>

namespace {

THashList listOf(std::initializer_list<std::pair<THashType, const char*>> items) {
    THashList l;
    for (auto& [t, text] : items)
        l.SetHash(t, text);
    return l;
}

TEST(HashList, GetSetClear) {
    THashList l = listOf({{htSHA1, "a9993e36"}, {htCRC32, "352441C2"}});
    EXPECT_TRUE(l.Has(htSHA1));
    EXPECT_FALSE(l.Has(htMD5));
    EXPECT_EQ(l.GetHash(htMD5), "");
    EXPECT_EQ(l.GetFirst(), "352441C2") << "lowest number first, not insertion order";
    l.SetHash(htSHA1, "replaced");
    EXPECT_EQ(l.GetHash(htSHA1), "replaced");
    l.Clear();
    EXPECT_EQ(l.Types, 0u);
    EXPECT_EQ(l.GetHash(htSHA1), "");
    EXPECT_EQ(l.GetFirst(), "");
}

TEST(HashList, FindTypeTakesTheLowestMatchIgnoringCase) {
    // A small file's ED2K digest equals its MD4 digest; MD4 has the lower number.
    THashList l = listOf({{htED2K, "a448017aaf21d8525fc10ae87aa6729d"},
                          {htMD4, "a448017aaf21d8525fc10ae87aa6729d"},
                          {htSHA256, "BA7816BF"}});
    EXPECT_EQ(l.FindType("a448017aaf21d8525fc10ae87aa6729d"), htMD4);
    EXPECT_EQ(l.FindType("A448017AAF21D8525FC10AE87AA6729D"), htMD4);
    EXPECT_EQ(l.FindType("ba7816bf"), htSHA256);
    EXPECT_EQ(l.FindType("ba7816b"), htNone);
    EXPECT_EQ(l.FindType(""), htNone);
}

struct CompareCase {
    const char* Name;
    THashList A, B;
    bool Result;
    THashTypes Matched, Mismatched;
};

TEST(HashList, CompareTable) {
    const THashTypes md5 = HashTypeBit(htMD5), sha1 = HashTypeBit(htSHA1),
                     crc = HashTypeBit(htCRC32);
    const CompareCase cases[] = {
        {"nothing in common", listOf({{htMD5, "aa"}}), listOf({{htSHA1, "aa"}}), false, 0, 0},
        {"both empty", THashList(), THashList(), false, 0, 0},
        {"extra type ignored", listOf({{htMD5, "ab"}, {htSHA1, "cd"}}), listOf({{htMD5, "AB"}}),
         true, md5, 0},
        {"one differs", listOf({{htMD5, "ab"}, {htSHA1, "cd"}, {htCRC32, "01"}}),
         listOf({{htMD5, "ab"}, {htSHA1, "ce"}, {htCRC32, "01"}}), false, md5 | crc, sha1},
    };
    for (const CompareCase& c : cases) {
        THashTypes matched = 0xFFFF, mismatched = 0xFFFF;
        EXPECT_EQ(c.A.Compare(c.B, matched, mismatched), c.Result) << c.Name;
        EXPECT_EQ(matched, c.Matched) << c.Name;
        EXPECT_EQ(mismatched, c.Mismatched) << c.Name;
    }
}

TEST(HashFileList, AddCountPreviousClear) {
    THashFileList log;
    THashFile* records[3];
    for (int i = 0; i < 3; ++i) {
        auto r = std::make_unique<THashFile>("file" + std::to_string(i));
        records[i] = r.get();
        EXPECT_EQ(log.Add(std::move(r)), i);
    }
    EXPECT_EQ(log.Count(), 3);
    EXPECT_EQ(log.Items(1), records[1]);
    EXPECT_EQ(log.Previous(records[0]), nullptr);
    EXPECT_EQ(log.Previous(records[1]), records[0]);
    EXPECT_EQ(log.Previous(records[2]), records[1]);
    THashFile stranger("elsewhere");
    EXPECT_EQ(log.Previous(&stranger), nullptr);
    EXPECT_EQ(log.Previous(nullptr), nullptr);
    log.Clear();
    EXPECT_EQ(log.Count(), 0);
}

TEST(HashFile, StartsEmpty) {
    THashFile f("/some/path");
    EXPECT_EQ(f.FileName, "/some/path");
    EXPECT_EQ(f.ErrorText, "");
    EXPECT_EQ(f.Hashes.Types, 0u);
    EXPECT_FALSE(f.Properties.Valid);
}

TEST(HashFile, ItsDigestsAreWithheldOnlyWhileWorkIsInProgress) {
    THashFile f("/some/path");
    f.Hashes.SetHash(htMD5, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_FALSE(f.InProgress()) << "a record nobody works on is plain data";
    EXPECT_EQ(f.HashesSnapshot().GetHash(htMD5), "d41d8cd98f00b204e9800998ecf8427e");

    f.BeginWork();
    EXPECT_TRUE(f.InProgress());
    EXPECT_EQ(f.HashesSnapshot().Types, 0u);
    EXPECT_EQ(f.HashesSnapshot().GetFirst(), "");
    const THashFile copy = f;
    EXPECT_TRUE(copy.InProgress());

    f.EndWork();
    EXPECT_FALSE(f.InProgress());
    EXPECT_EQ(f.HashesSnapshot().Types, HashTypeBit(htMD5));
    EXPECT_EQ(f.HashesSnapshot().GetHash(htMD5), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_TRUE(copy.InProgress()) << "a copy has its own state";
}

TEST(HashFile, ReadPropertiesOfAMissingPathRaises) {
    THashFile f("/nonexistent/sumora-test/missing.bin");
    try {
        f.ReadProperties();
        ADD_FAILURE() << "no exception";
    } catch (const ESumoraError& e) {
        EXPECT_STREQ(e.what(), "Failed to read file properties");
    }
    EXPECT_FALSE(f.Properties.Valid);
}

} // namespace
