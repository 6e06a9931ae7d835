/*
 * Tests the Blowfish core against fixed vectors and the Container parts built on it: CRC-32, the
 * little-endian block layout, the mixing counter, the scrambled stub, the wrapped layout,
 * unwrapping in both modes, and the rejection of plain text and of damaged files. A last test
 * covers how choose_key_material treats a hex key value. Most tests use a Container prepared from
 * test_key, so every run sees the same bytes.
 */
#include "source/container.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "source/blowfish.hpp"
#include "source/qs1.hpp"
#include "source/qs2_key.hpp"

namespace zok {
namespace {

std::string from_hex(const std::string& hex) {
  std::string out;
  // Reads pairs of hex digits; an odd trailing digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

uint32_t hex32(const std::string& hex) {
  return static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
}

// Any 56 bytes will do as key material here.
std::string test_key() {
  std::string key;
  for (int i = 0; i < 56; ++i) key.push_back(static_cast<char>(i * 37 + 11));
  return key;
}

Container prepared_container() {
  Container c;
  c.prepare(test_key());
  return c;
}

// The published Blowfish test vectors (key, plaintext, ciphertext; the block read
// most significant byte first).
TEST(BlowfishTest, PublishedVectors) {
  struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const std::vector<Vector> vectors = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
      {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
      // Keys of other lengths.
      {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
      {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
      {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
      {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
      {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.key);
    Blowfish bf;
    bf.set_key(from_hex(v.key));
    std::string plain = v.plain;
    uint32_t left = hex32(plain.substr(0, 8));
    uint32_t right = hex32(plain.substr(8));
    // Deciphering afterwards must restore both plain halves as well.
    bf.encipher(left, right);
    EXPECT_EQ(left, hex32(std::string(v.cipher).substr(0, 8)));
    EXPECT_EQ(right, hex32(std::string(v.cipher).substr(8)));
    bf.decipher(left, right);
    EXPECT_EQ(left, hex32(plain.substr(0, 8)));
    EXPECT_EQ(right, hex32(plain.substr(8)));
  }
}

TEST(ContainerTest, Crc32CheckValue) {
  Container c = prepared_container();
  EXPECT_EQ(c.crc32("123456789", 9), 0xCBF43926u);
  // Empty input gives 0, because the start value and the final complement cancel.
  EXPECT_EQ(c.crc32("", 0), 0u);
}

// Each half of a block is its four bytes read little-endian; the rest is Blowfish.
TEST(ContainerTest, BlocksUseLittleEndianHalves) {
  Container c;
  c.prepare(from_hex("0123456789ABCDEF"));
  // 11111111 11111111 enciphers to 61F9C380 2281B096 under this key.
  std::string block = from_hex("1111111111111111");
  ASSERT_TRUE(c.encipher_blocks(block.data(), block.size()));
  EXPECT_EQ(block, from_hex("80C3F96196B08122"));
  ASSERT_TRUE(c.decipher_blocks(block.data(), block.size()));
  EXPECT_EQ(block, from_hex("1111111111111111"));

  std::string odd = "seven b";
  // Seven bytes are not a whole block, so both calls refuse and leave the bytes unchanged.
  EXPECT_FALSE(c.encipher_blocks(odd.data(), odd.size()));
  EXPECT_FALSE(c.decipher_blocks(odd.data(), odd.size()));
  EXPECT_EQ(odd, "seven b");
}

TEST(ContainerTest, MixingAddsKeyAndCounter) {
  Container c = prepared_container();
  std::string key = test_key();
  std::string zeros(120, '\0');
  std::string mixed = zeros;
  c.mix_bytes(mixed.data(), mixed.size());
  for (size_t i = 0; i < mixed.size(); ++i) {
    SCOPED_TRACE(i);
    // Byte i is mixed with key[i % 56] and counter kMixStart + i / 56; e.g. byte 60 uses key[4]
    // and kMixStart + 1.
    uint8_t counter = static_cast<uint8_t>(kMixStart + i / 56);
    EXPECT_EQ(static_cast<uint8_t>(mixed[i]), static_cast<uint8_t>(counter + key[i % 56]));
  }
  c.unmix_bytes(mixed.data(), mixed.size());
  EXPECT_EQ(mixed, zeros);
}

TEST(ContainerTest, StubIsTheScrambledQuestStub) {
  Container c = prepared_container();
  std::string stub(c.scrambled_stub());
  ASSERT_EQ(stub.size(), 40u);
  // Scrambling the stored stub again gives the plain stub and its NUL, so the scramble undoes
  // itself on these 40 bytes.
  qs1_scramble(stub.data(), stub.size());
  EXPECT_EQ(stub, std::string(";;qs2\r\npln Reqd ZOK_DOS 28.11.04\r\nend\r\n") + '\0');
}

TEST(ContainerTest, WrapLayoutAndSizes) {
  Container c = prepared_container();
  // Sizes around the block: 0 gives no payload, 1 and 13 pad to 8 and 16, 16 needs no padding, and
  // 17 takes three blocks.
  for (size_t n : {0u, 1u, 13u, 16u, 17u}) {
    SCOPED_TRACE(n);
    std::string plain(n, 'x');
    std::string wrapped = c.wrap_container(plain);
    EXPECT_EQ(wrapped.size(), 40 + 16 + (n + 7) / 8 * 8);
    EXPECT_EQ(wrapped.substr(0, 40), std::string(c.scrambled_stub()));
    EXPECT_EQ(wrapped.substr(40, 4), std::string("QS2\0", 4));
    // Header size 16 and version 1, each as a little-endian 16-bit field.
    EXPECT_EQ(wrapped.substr(44, 4), std::string("\x10\0\x01\0", 4));
    uint32_t length;
    uint32_t crc;
    std::memcpy(&length, wrapped.data() + 48, 4);
    std::memcpy(&crc, wrapped.data() + 52, 4);
    EXPECT_EQ(length, n);
    EXPECT_EQ(crc, c.crc32(plain.data(), plain.size()));
  }
}

TEST(ContainerTest, RoundTripInBothModes) {
  Container c = prepared_container();
  // A NUL inside the plain text must survive, because the length field, not the text, decides
  // where the plain bytes end.
  std::string plain = "; a script\r\nperkill\r\ngoto start\r\n";
  plain.push_back('\0');
  plain += "after a NUL";

  std::string data = c.wrap_container(plain);
  ASSERT_EQ(c.unwrap_container(data, ContainerMode::SaveFile), kContainerValid);
  // 56 bytes of stub and header come first, now ";", 53 blanks and CR LF.
  ASSERT_EQ(data.size(), 56 + plain.size());
  EXPECT_EQ(data.substr(56), plain);
  EXPECT_EQ(data[0], ';');
  EXPECT_EQ(data.substr(1, 53), std::string(53, ' '));
  EXPECT_EQ(data.substr(54, 2), "\r\n");

  data = c.wrap_container(plain);
  ASSERT_EQ(c.unwrap_container(data, ContainerMode::QuestFile), kContainerValid);
  EXPECT_EQ(data, "/*" + std::string(52, ' ') + "*/" + plain);
}

TEST(ContainerTest, AnotherKeyDoesNotOpenIt) {
  Container c = prepared_container();
  Container other;
  std::string key = test_key();
  // One flipped bit changes both the Blowfish state and the mixing, so the CRC fails: the file
  // reads as damaged, not as plain text.
  key[55] ^= 1;
  other.prepare(key);
  std::string data = c.wrap_container("pln secret\r\n");
  EXPECT_EQ(other.unwrap_container(data, ContainerMode::QuestFile), kDamagedContainer);
}

TEST(ContainerTest, PlainTextIsNotAContainer) {
  Container c = prepared_container();
  std::string stub(c.scrambled_stub());
  std::vector<std::pair<const char*, std::string>> cases = {
      {"ordinary quest", ":start\r\npln Hello\r\nend\r\n"},
      {"13 bytes of a container", c.wrap_container("x").substr(0, 13)},
      {"stub start without a NUL", stub.substr(0, 7) + std::string(40, 'a')},
      {"NUL without the magic", stub + "QS3" + std::string(20, '\0')},
      {"magic cut short", stub + "QS"},
  };
  for (auto& [what, data] : cases) {
    SCOPED_TRACE(what);
    // Unwraps a copy so that the check below can show a rejected input is left byte for byte as it
    // was.
    std::string copy = data;
    EXPECT_EQ(c.unwrap_container(copy, ContainerMode::QuestFile), kNotContainer);
    EXPECT_EQ(copy, data);
  }
  // Without prepare, even a well-formed container is not recognised.
  Container unprepared;
  std::string data = c.wrap_container("x");
  EXPECT_EQ(unprepared.unwrap_container(data, ContainerMode::QuestFile), kNotContainer);
}

// Every kind of damage is recognised without reading outside the data (the tests run
// under AddressSanitizer).
TEST(ContainerTest, Damage) {
  Container c = prepared_container();
  const std::string good = c.wrap_container("pln Hello, world\r\nend\r\n");
  // Returns a copy of good with bytes overwritten from offset at; offsets 44, 46, 48 and 52 hold
  // the header size, the version, the plain length and the CRC.
  auto with = [&](size_t at, std::string bytes) {
    std::string d = good;
    d.replace(at, bytes.size(), bytes);
    return d;
  };
  struct Case {
    const char* what;
    std::string data;
    int result;
  };
  // The payload is 23 plain bytes padded to 24. One byte cut leaves 23, not whole blocks; a block
  // cut leaves 16, short of the length 23. Cuts at 47 and 50 leave 7 and 10 bytes after the
  // magic's start, short of the version and of the header. The 48-byte cut still reaches the
  // version check.
  const std::vector<Case> cases = {
      {"last byte cut off", good.substr(0, good.size() - 1), kDamagedContainer},
      {"a whole block cut off", good.substr(0, good.size() - 8), kDamagedContainer},
      {"payload byte changed",
       with(good.size() - 3, std::string(1, static_cast<char>(good[good.size() - 3] ^ 0x40))),
       kDamagedContainer},
      {"CRC changed", with(52, "\x01\x02\x03\x04"), kDamagedContainer},
      {"version 2", with(46, std::string("\x02\0", 2)), kUnsupportedVersion},
      {"version 2 and nothing after it", with(46, std::string("\x02\0", 2)).substr(0, 48),
       kUnsupportedVersion},
      {"cut inside the version", good.substr(0, 47), kDamagedContainer},
      {"cut inside the header", good.substr(0, 50), kDamagedContainer},
      {"header size 8", with(44, std::string("\x08\0", 2)), kDamagedContainer},
      {"header size 4000", with(44, std::string("\xA0\x0F", 2)), kDamagedContainer},
      {"plain length beyond the payload", with(48, std::string("\x00\x01\0\0", 4)),
       kDamagedContainer},
      {"plain length 4 GB", with(48, "\xFF\xFF\xFF\xFF"), kDamagedContainer},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::string d = k.data;
    EXPECT_EQ(c.unwrap_container(d, ContainerMode::QuestFile), k.result);
  }
}

TEST(Qs2KeyTest, EnvironmentValue) {
  const std::string fallback(56, 'k');
  std::string complaint = "old";
  // Without a value the fallback is used and the complaint is emptied.
  EXPECT_EQ(choose_key_material(std::nullopt, fallback, &complaint), fallback);
  EXPECT_EQ(complaint, "");

  std::string hex;
  std::string bytes;
  for (int i = 0; i < 56; ++i) {
    static const char* digits = "0123456789abcdef";
    // 112 hex digits for 56 bytes, with every other low digit in upper case, so both cases must be
    // accepted.
    int v = (i * 53 + 7) & 0xFF;
    hex.push_back(digits[v >> 4]);
    hex.push_back(i % 2 ? static_cast<char>(std::toupper(digits[v & 15])) : digits[v & 15]);
    bytes.push_back(static_cast<char>(v));
  }
  EXPECT_EQ(choose_key_material(hex, fallback, &complaint), bytes);
  EXPECT_EQ(complaint, "");

  // An empty value, one byte short, one byte too long, and non-hex digits each fall back and name
  // the variable in the complaint.
  for (const std::string& bad : {std::string(), hex.substr(2), hex + "00", "zz" + hex.substr(2)}) {
    SCOPED_TRACE(bad);
    complaint.clear();
    EXPECT_EQ(choose_key_material(bad, fallback, &complaint), fallback);
    EXPECT_NE(complaint.find("ZOK_QS2_KEY"), std::string::npos);
  }
}

}  // namespace
}  // namespace zok
