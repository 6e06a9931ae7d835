/*
 * Implements the qs2 container on top of Blowfish. prepare derives the cipher state, the CRC-32
 * table and the scrambled stub from the key material, and both directions depend on that state.
 * Wrapping writes the stub and the header, then mixes and enciphers the zero-padded payload.
 * Unwrapping recognises the stub and the magic, checks each header field against the data's
 * length, deciphers and unmixes in the reverse order, and checks the CRC over the plain length. It
 * then turns the stub and header into a comment, so the loader reads the result as ordinary text.
 */
#include "source/container.hpp"

#include <cstring>

#include "source/qs1.hpp"

namespace zok {

namespace {

constexpr char kMagic[4] = {'Q', 'S', '2', '\0'};

// Assembles the bytes least significant first, so the value does not depend on the host's byte
// order.
uint32_t load_le32(const char* p) {
  auto* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t{u[0]} | uint32_t{u[1]} << 8 | uint32_t{u[2]} << 16 | uint32_t{u[3]} << 24;
}

uint16_t load_le16(const char* p) {
  auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(u[0] | u[1] << 8);
}

void store_le32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void store_le16(char* p, uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}

}  // namespace

void Container::prepare(std::string_view key_material) {
  key_ = std::string(key_material.substr(0, kContainerKeySize));
  cipher_.set_key(key_);
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Each entry is its byte index pushed through eight shift-and-xor steps with the reflected
    // polynomial.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    crc_table_[i] = c;
  }
  std::memcpy(stub_.data(), kContainerStubText.data(), kContainerStubText.size());
  stub_[kContainerStubText.size()] = '\0';
  // Unwrapping compares file bytes with this scrambled form, not with the plain stub text.
  qs1_scramble(stub_.data(), stub_.size());
  prepared_ = true;
}

uint32_t Container::crc32(const char* bytes, size_t length) const {
  uint32_t c = 0xFFFFFFFFu;
  auto* p = reinterpret_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < length; ++i) c = crc_table_[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool Container::encipher_blocks(char* bytes, size_t length) const {
  if (length % 8 != 0) return false;
  for (size_t i = 0; i < length; i += 8) {
    uint32_t left = load_le32(bytes + i);
    uint32_t right = load_le32(bytes + i + 4);
    cipher_.encipher(left, right);
    store_le32(bytes + i, left);
    store_le32(bytes + i + 4, right);
  }
  return true;
}

bool Container::decipher_blocks(char* bytes, size_t length) const {
  if (length % 8 != 0) return false;
  for (size_t i = 0; i < length; i += 8) {
    uint32_t left = load_le32(bytes + i);
    uint32_t right = load_le32(bytes + i + 4);
    cipher_.decipher(left, right);
    store_le32(bytes + i, left);
    store_le32(bytes + i + 4, right);
  }
  return true;
}

void Container::mix_bytes(char* bytes, size_t length) const {
  if (key_.empty()) return;
  // With a 56-byte key, bytes 0 to 55 get kMixStart plus their key byte, bytes 56 to 111 get
  // kMixStart + 1, and so on; the counter and the sums wrap modulo 256.
  uint8_t c = kMixStart;
  size_t j = 0;
  for (size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) + c +
                                 static_cast<uint8_t>(key_[j]));
    if (++j == key_.size()) {
      j = 0;
      ++c;
    }
  }
}

void Container::unmix_bytes(char* bytes, size_t length) const {
  if (key_.empty()) return;
  uint8_t c = kMixStart;
  size_t j = 0;
  for (size_t i = 0; i < length; ++i) {
    // Subtracts exactly what mix_bytes added at the same index, so the two undo each other for any
    // length.
    bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) - c -
                                 static_cast<uint8_t>(key_[j]));
    if (++j == key_.size()) {
      j = 0;
      ++c;
    }
  }
}

int Container::unwrap_container(std::string& data, ContainerMode mode) const {
  // Data of 13 bytes or fewer, or an unprepared object, is rejected before any byte is compared.
  if (!prepared_ || data.size() <= 13) return kNotContainer;
  if (std::memcmp(data.data(), stub_.data(), 7) != 0) return kNotContainer;
  size_t nul = data.find('\0', 7);
  if (nul == std::string::npos) return kNotContainer;
  const size_t magic = nul + 1;
  if (data.size() - magic < 4 || std::memcmp(data.data() + magic, kMagic, 4) != 0) {
    return kNotContainer;
  }
  // From here on it is a container; every field is read only once it is known to lie
  // within the data.
  const size_t available = data.size() - magic;
  // From here a short file is damaged rather than not a container: data that ends 7 bytes after
  // the magic's start fails here.
  if (available < 8) return kDamagedContainer;
  // The version is checked before the header size, so another version is reported as such even
  // when the file ends right after the version field.
  if (load_le16(data.data() + magic + 6) != kContainerVersion) return kUnsupportedVersion;
  if (load_le16(data.data() + magic + 4) != kContainerHeaderSize ||
      available < kContainerHeaderSize) {
    return kDamagedContainer;
  }
  const uint32_t plain_length = load_le32(data.data() + magic + 8);
  const uint32_t expected_crc = load_le32(data.data() + magic + 12);
  const size_t payload = magic + kContainerHeaderSize;
  const size_t payload_length = data.size() - payload;
  // The payload must be whole 8-byte blocks and the plain length must fit inside it, so the CRC
  // below reads only within data.
  if (payload_length % 8 != 0 || plain_length > payload_length) return kDamagedContainer;

  char* p = data.data() + payload;
  // This reverses wrap_container (decipher, then unmix) over the padding as well; data is
  // rewritten before the CRC is known to match.
  decipher_blocks(p, payload_length);
  unmix_bytes(p, payload_length);
  if (crc32(p, plain_length) != expected_crc) return kDamagedContainer;

  // The stub, its NUL and the header become one comment.
  std::memset(data.data(), ' ', payload);
  if (mode == ContainerMode::QuestFile) {
    data[0] = '/';
    data[1] = '*';
    data[payload - 2] = '*';
    data[payload - 1] = '/';
  } else {
    data[0] = ';';
    data[payload - 2] = '\r';
    data[payload - 1] = '\n';
  }
  // Drops the zero padding that followed the plain text.
  data.resize(payload + plain_length);
  return kContainerValid;
}

std::string Container::wrap_container(std::string_view plain) const {
  // Rounds up to whole blocks: 13 plain bytes become 16, and 0 stays 0.
  const size_t padded = (plain.size() + 7) / 8 * 8;
  std::string out(kContainerStubSize + kContainerHeaderSize + padded, '\0');
  std::memcpy(out.data(), stub_.data(), kContainerStubSize);
  char* header = out.data() + kContainerStubSize;
  std::memcpy(header, kMagic, 4);
  store_le16(header + 4, kContainerHeaderSize);
  store_le16(header + 6, kContainerVersion);
  store_le32(header + 8, static_cast<uint32_t>(plain.size()));
  // The CRC covers the plain bytes only, not the padding, as the check in unwrap_container
  // expects.
  store_le32(header + 12, crc32(plain.data(), plain.size()));
  char* payload = header + kContainerHeaderSize;
  if (!plain.empty()) std::memcpy(payload, plain.data(), plain.size());
  mix_bytes(payload, padded);
  encipher_blocks(payload, padded);
  return out;
}

}  // namespace zok
