/*
 * Exercises the containers for digests: THashList holds one text per hash type and a bit set of
 * the types present, THashFile joins such a list with a file's name, properties and error text,
 * and THashFileList owns the records in the order they were added. The list must return texts
 * exactly as set, though lookup and comparison ignore case. For a record, BeginWork and EndWork
 * bracket the time in which HashesSnapshot gives an empty list, while the Hashes field itself
 * stays filled.
 */
#include "engine/HashResults.h"
#include "engine/Errors.h"

#include <gtest/gtest.h>

namespace {

// Sets the items in the order given, which lets a test store types out of numeric order.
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

// Digests are kept as bytes, yet every text comes back as it was set: the engine's case of
// each type, the other case (a field showing upper-case digests), and texts that are no
// digest of the type (part of one, pasted text, letters of both cases).
TEST(HashList, GivesBackEachTextAsSet) {
    const struct {
        THashType Type;
        std::string Text;
    } cases[] = {
        {htCRC32, "352441C2"},
        {htCRC32, "352441c2"},
        {htCRC32, "00000000"},
        {htMD5, "900150983cd24fb0d6963f7d28e17f72"},
        {htMD5, "900150983CD24FB0D6963F7D28E17F72"},
        {htMD5, "900150983cD24FB0D6963F7D28E17F72"},  // both cases
        {htMD5, "900150983cd24fb0d6963f7d28e17f7"},   // a digit short
        {htMD5, "900150983cd24fb0d6963f7d28e17f72a"}, // one too many
        {htMD5, "g00150983cd24fb0d6963f7d28e17f72"},  // not hex
        {htMD5, " 900150983cd24fb0d6963f7d28e17f7"},
        {htMD5, "MD5 (abc) = 900150983cd24fb0d6963f7d28e17f72"},
        {htMD5, ""},
        {htSHA256, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {htSHA256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {htSHA512, std::string(128, 'F')},
        {htSHA512, std::string(128, '0')},
        {htCRC64, "2CD8094A1A277627"},
        {htNone, "slot 0"},
        {htSHA1, std::string("a\0b", 4)},
        {htSHA1, std::string(70000, 'x')},
    };
    for (const auto& c : cases) {
        THashList l;
        l.SetHash(c.Type, c.Text);
        // An empty text still counts as present: the {htMD5, ""} case must set the type's bit,
        // although GetHash alone would look the same as for a missing type.
        EXPECT_TRUE(l.Has(c.Type)) << c.Text;
        EXPECT_EQ(l.GetHash(c.Type), c.Text) << c.Text;
        EXPECT_EQ(l.GetFirst(), c.Text) << c.Text;
        EXPECT_EQ(THashList(l).GetHash(c.Type), c.Text) << "copied: " << c.Text;
    }
}

// Types set in any order, replaced by texts of other forms, copied and moved: each keeps its
// own text.
TEST(HashList, TypesKeepTheirTextsBesideEachOther) {
    // SHA1 goes from a digest to free text and back to a digest in upper case, and CRC32 from free
    // text to a digest, so a change of form must leave the neighbouring texts as they were.
    THashList l;
    l.SetHash(htSHA1, "a9993e364706816aba3e25717850c26c9cd0d89d");
    l.SetHash(htCRC32, "pasted");
    l.SetHash(htED2K, "a448017aaf21d8525fc10ae87aa6729d");
    l.SetHash(htMD5, "900150983CD24FB0D6963F7D28E17F72");
    l.SetHash(htCRC32, "352441C2");
    l.SetHash(htSHA1, "not a digest");
    l.SetED2KWithEmptyBlock("b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1");
    l.SetHash(htSHA1, "A9993E364706816ABA3E25717850C26C9CD0D89D");
    const std::pair<THashType, const char*> expected[] = {
        {htCRC32, "352441C2"},
        {htMD5, "900150983CD24FB0D6963F7D28E17F72"},
        {htSHA1, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {htED2K, "a448017aaf21d8525fc10ae87aa6729d"},
    };
    THashList copy = l;
    THashList assigned;
    // Assignment must replace the old content: this SHA512 text may not survive it.
    assigned.SetHash(htSHA512, "gone");
    assigned = l;
    THashList moved = std::move(copy);
    for (const THashList* list : {&l, &assigned, &moved}) {
        // The empty-block form has no bit of its own; only the four types set through SetHash
        // appear.
        EXPECT_EQ(list->Types, HashTypeBit(htCRC32) | HashTypeBit(htMD5) | HashTypeBit(htSHA1) |
                                   HashTypeBit(htED2K));
        for (auto [t, text] : expected)
            EXPECT_EQ(list->GetHash(t), text) << HashTypeName(t);
        EXPECT_EQ(list->GetHash(htSHA512), "");
        EXPECT_EQ(list->ED2KWithEmptyBlock(), "b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1");
        EXPECT_EQ(list->FindType("a9993e364706816aba3e25717850c26c9cd0d89d"), htSHA1);
    }
    // An empty text takes the empty-block form away and leaves the ordinary ED2K digest in place.
    l.SetED2KWithEmptyBlock("");
    EXPECT_EQ(l.ED2KWithEmptyBlock(), "");
    EXPECT_EQ(l.GetHash(htED2K), "a448017aaf21d8525fc10ae87aa6729d");
    l.Clear();
    EXPECT_EQ(l.ED2KWithEmptyBlock(), "");
    EXPECT_EQ(assigned.GetHash(htMD5), "900150983CD24FB0D6963F7D28E17F72") << "copies are apart";
}

// Several set at once give what setting each in turn gives, beside the texts already there.
TEST(HashList, SettingSeveralAtOnceEqualsSettingEachInTurn) {
    // Builds an equal starting list for each side, with a type the batch does not touch, one it
    // replaces, and an empty-block digest.
    const auto start = [] {
        THashList l;
        l.SetHash(htMD4, "kept as text");
        l.SetHash(htSHA1, "a9993e364706816aba3e25717850c26c9cd0d89d");
        l.SetED2KWithEmptyBlock("b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1");
        return l;
    };
    // The batch is out of numeric order and mixes new types, a replacement, an empty text and a
    // duplicate. Of the two CRC32 texts the later one has to win, as it does when they are set in
    // turn.
    const std::vector<std::pair<THashType, std::string>> digests = {
        {htSHA512, std::string(128, 'F')},
        {htCRC32, "352441c2"},
        {htSHA1, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {htMD5, "900150983cD24FB0D6963F7D28E17F72"}, // mixed case: kept as text
        {htED2K, ""},
        {htCRC32, "352441C2"}, // given twice: the last
    };
    THashList together = start();
    together.SetHashes(digests);
    THashList inTurn = start();
    for (const auto& [t, text] : digests)
        inTurn.SetHash(t, text);
    EXPECT_EQ(together.Types, inTurn.Types);
    // Starts at htNone, since slot 0 can hold a text too.
    for (THashType t = htNone; t <= htLast; ++t)
        EXPECT_EQ(together.GetHash(t), inTurn.GetHash(t)) << HashTypeName(t);
    EXPECT_EQ(together.GetHash(htMD4), "kept as text");
    EXPECT_EQ(together.GetHash(htCRC32), "352441C2");
    EXPECT_EQ(together.GetHash(htMD5), "900150983cD24FB0D6963F7D28E17F72");
    EXPECT_EQ(together.GetHash(htSHA512), std::string(128, 'F'));
    EXPECT_EQ(together.ED2KWithEmptyBlock(), "b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1");
    EXPECT_EQ(THashList(together).GetHash(htSHA1), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

TEST(HashList, FindTypeTakesTheLowestMatchIgnoringCase) {
    // A small file's ED2K digest equals its MD4 digest; MD4 has the lower number.
    THashList l = listOf({{htED2K, "a448017aaf21d8525fc10ae87aa6729d"},
                          {htMD4, "a448017aaf21d8525fc10ae87aa6729d"},
                          {htSHA256, "BA7816BF"}});
    // Both htMD4 and htED2K hold this text; ED2K was set first, so the result shows that the type
    // number decides.
    EXPECT_EQ(l.FindType("a448017aaf21d8525fc10ae87aa6729d"), htMD4);
    EXPECT_EQ(l.FindType("A448017AAF21D8525FC10AE87AA6729D"), htMD4);
    EXPECT_EQ(l.FindType("ba7816bf"), htSHA256);
    // A leading part of a digest does not match, and an empty text finds no type.
    EXPECT_EQ(l.FindType("ba7816b"), htNone);
    EXPECT_EQ(l.FindType(""), htNone);
}

// One comparison: the two lists, the expected verdict, and the types expected to agree and to
// differ. The verdict is true only if at least one type is common to both lists and no common type
// differs, so two empty lists do not match.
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
        // Preset to a value no case expects, so the zero results show that Compare writes both
        // outputs even when it finds nothing in common.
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
        // The raw pointer is taken before ownership moves to the log; the record itself stays
        // where it is, so the pointer serves for the comparisons below until Clear.
        records[i] = r.get();
        EXPECT_EQ(log.Add(std::move(r)), i);
    }
    EXPECT_EQ(log.Count(), 3);
    EXPECT_EQ(log.Items(1), records[1]);
    EXPECT_EQ(log.Previous(records[0]), nullptr);
    EXPECT_EQ(log.Previous(records[1]), records[0]);
    EXPECT_EQ(log.Previous(records[2]), records[1]);
    // Neither a record outside the log nor null has a predecessor.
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
    // The MD5 text is still in f.Hashes; only the snapshot holds it back.
    EXPECT_EQ(f.HashesSnapshot().Types, 0u);
    EXPECT_EQ(f.HashesSnapshot().GetFirst(), "");
    // The copy takes over the in-progress state as it is now; the EndWork below reaches only the
    // original.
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
