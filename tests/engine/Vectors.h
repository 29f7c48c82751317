#pragma once

#include "engine/ED2K.h"
#include "engine/HashTypes.h"

#include <string>
#include <vector>

// Published test vectors: RFC 1319 (MD2), RFC 1320 (MD4), RFC 1321 (MD5), FIPS 180-4 examples
// (SHA), the RIPEMD authors' list, and the CRC-32 check value. Each input is Repeat times Text.
struct KnownAnswer {
    THashType Type;
    std::string Text;
    int Repeat;
    std::string Digest; // in the program's stored case
};

inline std::string AnswerInput(const KnownAnswer& k) {
    std::string s;
    s.reserve(k.Text.size() * std::size_t(k.Repeat));
    for (int i = 0; i < k.Repeat; ++i)
        s += k.Text;
    return s;
}

inline const std::string kAlpha = "abcdefghijklmnopqrstuvwxyz";
inline const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline const std::string kDigits = "1234567890";
inline const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
inline const std::string k896 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                                "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

inline std::vector<KnownAnswer> KnownAnswers() {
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
    };
}

// Bytes without a pattern a block could line up with (xorshift32), enough for two ED2K blocks
// and a few bytes over; tests take prefixes of them.
inline const std::string& PseudoRandomBytes() {
    static const std::string data = [] {
        std::string s(2 * ED2KBlockSize + 5, '\0');
        std::uint32_t x = 2463534242u;
        for (char& c : s) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        return s;
    }();
    return data;
}
