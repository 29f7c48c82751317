/*
 * Supplies inputs and expected digests for hash tests. KnownAnswers lists short inputs with their
 * digests, and AnswerInput expands a row into the bytes to hash, so an input of a million letters
 * takes one short row. TestNameOf makes a type usable in a test's name, and PseudoRandomBytes
 * gives long, reproducible data that comes with no expected digest. Everything is inline, so
 * several sources can include the header and share one copy of the constants and of the long
 * buffer.
 */
#pragma once

#include "engine/ED2K.h"
#include "engine/HashTypes.h"

#include <string>
#include <vector>

// Published test vectors: RFC 1319 (MD2), RFC 1320 (MD4), RFC 1321 (MD5), FIPS 180-4 examples
// (SHA-1, SHA-2), the RIPEMD authors' list, the CRC-32 check value; for the newer types the
// FIPS 202 and NIST examples (SHA-3), RFC 7693 appendix A and the reference code's empty-input
// digests (BLAKE2), the BLAKE3 authors' vectors, xxHash's (XXH3, XXH128, XXH64, XXH32), the CRC-32C
// check value and RFC 3720's examples, and the CRC-64/XZ check value. Each input is Repeat times
// Text. Longer inputs for BLAKE3 and XXH3 are checked against b3sum and xxhsum (PeerDigestsTest).
struct KnownAnswer {
    THashType Type;
    // May contain zero bytes. The table writes one as std::string(1, '\0'), because the literal
    // "\0" would convert to an empty string and the row would hash the wrong input.
    std::string Text;
    // Copies of Text laid end to end: 1 takes it as it is, 8 makes 80 bytes of kDigits.
    int Repeat;
    // Letter case counts when digests are compared as strings. The rows have upper case for CRC32,
    // SHA256, SHA512 and both RipeMD types, lower case for the others, CRC32C among them.
    std::string Digest; // in the program's stored case
};

// The type's name as a test name may spell it ("SHA3-256" as "SHA3_256").
inline std::string TestNameOf(THashType t) {
    // GoogleTest wants only ASCII letters, digits and underscores in a parameterized test's name,
    // and a '-' in a filter starts the patterns to leave out.
    std::string name = HashTypeName(t);
    // Only '-' is replaced: a name with a space or a dot would stay unfit, and two names differing
    // only in '-' and '_' would come out the same.
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

inline std::string AnswerInput(const KnownAnswer& k) {
    std::string s;
    // The full length is known beforehand, so the million-step rows need not regrow the string.
    // Repeat must not be negative: the cast would turn it into a huge size and reserve would
    // throw.
    s.reserve(k.Text.size() * std::size_t(k.Repeat));
    for (int i = 0; i < k.Repeat; ++i)
        s += k.Text;
    return s;
}

inline const std::string kAlpha = "abcdefghijklmnopqrstuvwxyz";
inline const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Used with Repeat 8: 80 bytes are one 64-byte block and 16 bytes over, or exactly five of MD2's
// 16-byte blocks.
inline const std::string kDigits = "1234567890";
// The number in the name is the length in bits: 56 bytes. This is the shortest input whose
// padding, one byte and an 8-byte length, spills into a second 64-byte block: 56 + 1 + 8 = 65.
inline const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// Two literals joined by the compiler, 64 + 48 = 112 bytes. It does the same for SHA-384 and
// SHA-512 with their 128-byte blocks and 16-byte length: 112 + 1 + 16 = 129.
inline const std::string k896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                                "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

// Builds a new vector on each call, so keep the result while holding references to its rows.
inline std::vector<KnownAnswer> KnownAnswers() {
    // Rows follow the field order Type, Text, Repeat, Digest. Long digests are split into adjacent
    // literals with no comma between the halves; a comma would make a fifth initializer, and the
    // row would not compile.
    return {
        {htCRC32, "", 1, "00000000"},
        {htCRC32, "123456789", 1, "CBF43926"},
        {htCRC32, "abc", 1, "352441C2"},
        {htCRC32, "The quick brown fox jumps over the lazy dog", 1, "414FA339"},

        {htMD2, "", 1, "8350e5a3e24c153df2275c9f80692773"},
        {htMD2, "a", 1, "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
        {htMD2, "abc", 1, "da853b0d3f88d99b30283a69e6ded6bb"},
        {htMD2, "message digest", 1, "ab4f496bfb2a530b219ff33031fe06b0"},
        {htMD2, kAlpha, 1, "4e8ddff3650292ab5a4108c3aa47940b"},
        {htMD2, kAlnum, 1, "da33def2a42df13975352846c30338cd"},
        {htMD2, kDigits, 8, "d5976f79d83d3a0dc9806c3c66f3efd8"},

        {htMD4, "", 1, "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {htMD4, "a", 1, "bde52cb31de33e46245e05fbdbd6fb24"},
        {htMD4, "abc", 1, "a448017aaf21d8525fc10ae87aa6729d"},
        {htMD4, "message digest", 1, "d9130a8164549fe818874806e1c7014b"},
        {htMD4, kAlpha, 1, "d79e1c308aa5bbcdeea8ed63df412da9"},
        {htMD4, kAlnum, 1, "043f8582f241db351ce627e153e7f0e4"},
        {htMD4, kDigits, 8, "e33b4ddc9c38f2199c3e7b164fcc0536"},

        {htMD5, "", 1, "d41d8cd98f00b204e9800998ecf8427e"},
        {htMD5, "a", 1, "0cc175b9c0f1b6a831c399e269772661"},
        {htMD5, "abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
        {htMD5, "message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
        {htMD5, kAlpha, 1, "c3fcd3d76192e4007dfb496cca67e13b"},
        {htMD5, kAlnum, 1, "d174ab98d277d9f5a5611c2c9f419d9f"},
        {htMD5, kDigits, 8, "57edf4a22be3c955ac49da2e2107b67a"},

        {htSHA1, "", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {htSHA1, "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {htSHA1, k448, 1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {htSHA1, "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},

        {htSHA256, "", 1, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {htSHA256, "abc", 1, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {htSHA256, k448, 1, "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
        {htSHA256, "a", 1000000,
         "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},

        {htSHA512, "", 1,
         "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE"
         "47D0D13C5D85F2B0FF8318D2877EEC2F63B931BD47417A81A538327AF927DA3E"},
        {htSHA512, "abc", 1,
         "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
         "2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"},
        {htSHA512, k896, 1,
         "8E959B75DAE313DA8CF4F72814FC143F8F7779C6EB9F7FA17299AEADB6889018"
         "501D289E4900F7E4331B99DEC4B5433AC7D329EEB6DD26545E96E55B874BE909"},

        {htRipeMD128, "", 1, "CDF26213A150DC3ECB610F18F6B38B46"},
        {htRipeMD128, "a", 1, "86BE7AFA339D0FC7CFC785E72F578D33"},
        {htRipeMD128, "abc", 1, "C14A12199C66E4BA84636B0F69144C77"},
        {htRipeMD128, "message digest", 1, "9E327B3D6E523062AFC1132D7DF9D1B8"},
        {htRipeMD128, kAlpha, 1, "FD2AA607F71DC8F510714922B371834E"},
        {htRipeMD128, k448, 1, "A1AA0689D0FAFA2DDC22E88B49133A06"},
        {htRipeMD128, kAlnum, 1, "D1E959EB179C911FAEA4624C60C5C702"},
        {htRipeMD128, kDigits, 8, "3F45EF194732C2DBB2C4A2C769795FA3"},
        {htRipeMD128, "a", 1000000, "4A7F5723F954EBA1216C9D8F6320431F"},

        {htRipeMD160, "", 1, "9C1185A5C5E9FC54612808977EE8F548B2258D31"},
        {htRipeMD160, "a", 1, "0BDC9D2D256B3EE9DAAE347BE6F4DC835A467FFE"},
        {htRipeMD160, "abc", 1, "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
        {htRipeMD160, "message digest", 1, "5D0689EF49D2FAE572B881B123A85FFA21595F36"},
        {htRipeMD160, kAlpha, 1, "F71C27109C692C1B56BBDCEB5B9D2865B3708DBC"},
        {htRipeMD160, k448, 1, "12A053384A9C0C88E405A06C27DCF49ADA62EB2B"},
        {htRipeMD160, kAlnum, 1, "B0E20B6E3116640286ED3A87A5713079B21F5189"},
        {htRipeMD160, kDigits, 8, "9B752E45573D4B39F4DBD3323CAB82BF63326BFB"},
        {htRipeMD160, "a", 1000000, "52783243C1697BDBE16D37F97F68F08325DC1528"},

        // Below one block ED2K is plain MD4 of the data.
        {htED2K, "", 1, "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {htED2K, "abc", 1, "a448017aaf21d8525fc10ae87aa6729d"},

        {htSHA224, "", 1, "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
        {htSHA224, "abc", 1, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {htSHA224, k448, 1, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
        {htSHA224, "a", 1000000, "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"},

        {htSHA384, "", 1,
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be0743"
         "4c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        {htSHA384, "abc", 1,
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded163"
         "1a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {htSHA384, k896, 1,
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d2"
         "2fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
        {htSHA384, "a", 1000000,
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f24852"
         "7972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},

        {htSHA3_224, "", 1, "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
        {htSHA3_224, "abc", 1, "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
        {htSHA3_224, k448, 1, "8a24108b154ada21c9fd5574494479ba5c7e7ab76ef264ead0fcce33"},

        {htSHA3_256, "", 1, "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
        {htSHA3_256, "abc", 1, "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
        {htSHA3_256, k448, 1, "41c0dba2a9d6240849100376a8235e2c82e1b9998a999e21db32dd97496d3376"},
        {htSHA3_256, "a", 1000000,
         "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1"},

        {htSHA3_384, "", 1,
         "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61"
         "995e71bbee983a2ac3713831264adb47fb6bd1e058d5f004"},
        {htSHA3_384, "abc", 1,
         "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c25"
         "96da7cf0e49be4b298d88cea927ac7f539f1edf228376d25"},
        {htSHA3_384, k448, 1,
         "991c665755eb3a4b6bbdfb75c78a492e8c56a22c5c4d7e42"
         "9bfdbc32b9d4ad5aa04a1f076e62fea19eef51acd0657c22"},

        {htSHA3_512, "", 1,
         "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a6"
         "15b2123af1f5f94c11e3e9402c3ac558f500199d95b6d3e301758586281dcd26"},
        {htSHA3_512, "abc", 1,
         "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e"
         "10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0"},
        {htSHA3_512, k448, 1,
         "04a371e84ecfb5b8b77cb48610fca8182dd457ce6f326a0fd3d7ec2f1e91636d"
         "ee691fbe0c985302ba1b0d8dc78c086346b533b49c030d99a27daf1139d6e75e"},

        {htBLAKE2b, "", 1,
         "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
         "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce"},
        {htBLAKE2b, "abc", 1,
         "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
         "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"},
        {htBLAKE2s, "", 1, "69217a3079908094e11121d042354a7c1f55b6482ca1a51e1b250dfd1ed0eef9"},
        {htBLAKE2s, "abc", 1, "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982"},

        {htBLAKE3, "", 1, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
        {htBLAKE3, "abc", 1, "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"},

        {htXXH3, "", 1, "2d06800538d394c2"},
        {htXXH3, "abc", 1, "78af5f94892f3950"},
        {htXXH128, "", 1, "99aa06d3014798d86001c324468d497f"},
        {htXXH128, "abc", 1, "06b05ab6733a618578af5f94892f3950"},

        {htCRC32C, "", 1, "00000000"},
        {htCRC32C, "123456789", 1, "e3069283"},
        {htCRC32C, std::string(1, '\0'), 32, "8a9136aa"},
        {htCRC32C, "\xff", 32, "62a8ab43"},

        {htCRC64, "", 1, "0000000000000000"},
        {htCRC64, "123456789", 1, "995dc9bbdf1939fa"},

        {htXXH64, "", 1, "ef46db3751d8e999"},
        {htXXH64, "abc", 1, "44bc2cf5ad770999"},
        {htXXH32, "", 1, "02cc5d05"},
        {htXXH32, "abc", 1, "32d153ff"},
    };
}

// Bytes without a pattern a block could line up with (xorshift32), enough for two ED2K blocks
// and a few bytes over; tests take prefixes of them.
inline const std::string& PseudoRandomBytes() {
    // Filled on the first call and kept until the program ends, so later callers skip the cost and
    // the returned reference stays valid.
    static const std::string data = [] {
        // With ED2K's block of 9,728,000 bytes this makes 19,456,005 bytes, so prefixes can stop
        // just before, on or just after either block boundary.
        std::string s(2 * ED2KBlockSize + 5, '\0');
        // The fixed start gives the same bytes in every run. It must not be zero: shifts and XORs
        // of zero stay zero, and so would the whole buffer. The type is unsigned so that the right
        // shift brings in zeros.
        std::uint32_t x = 2463534242u;
        for (char& c : s) {
            // The first round goes from 0x92D68CA2 to 0x4342CCA2, then 0x4342ED03, then
            // 0x2B1F4D63. Each step works on the result of the one before, so another order gives
            // other bytes.
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Only the low eight bits go out, 0x63 ('c') in the first round; x keeps all 32 for
            // the next.
            c = char(x);
        }
        return s;
    }();
    return data;
}
