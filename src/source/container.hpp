#pragma once
// The qs2 container: a quest or saved-game script enciphered for publishing. A file is
// the scrambled stub (a tiny quest that names the player it needs), a 16-byte header
// (magic "QS2", header size, format version, plain length, CRC-32) and the payload: the
// text padded with zeros to whole 8-byte blocks, mixed byte by byte with the key
// material and enciphered with Blowfish. Recognised by content, whatever the file name.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "source/blowfish.hpp"

namespace zok {

// How unwrapping turns the stub and header into a comment: a quest gets a block
// comment that the loader removes, a save script a comment line.
enum class ContainerMode { QuestFile, SaveFile };

// Results of unwrap_container (and of the loader, which passes them on).
inline constexpr int kContainerValid = 0;
inline constexpr int kNotContainer = 1;
inline constexpr int kUnsupportedVersion = 2;
inline constexpr int kDamagedContainer = 3;

// The format's fixed parts.
inline constexpr std::string_view kContainerStubText =
    ";;qs2\r\npln Reqd ZOK_DOS 28.11.04\r\nend\r\n";  // the stub before its NUL
inline constexpr size_t kContainerStubSize = 40;       // the text and its NUL
inline constexpr size_t kContainerHeaderSize = 16;
inline constexpr uint16_t kContainerVersion = 1;
inline constexpr size_t kContainerKeySize = 56;
// The start value of the mixing counter.
inline constexpr uint8_t kMixStart = 0x35;

class Container {
 public:
  // Builds the cipher state from the key material (56 bytes; a longer one is cut,
  // a shorter one is used as it is), the CRC-32 table and the scrambled stub. Until it
  // has been called, nothing is recognised as a container.
  void prepare(std::string_view key_material);
  bool prepared() const { return prepared_; }

  // data is a whole file. 0: it was a valid container; data now holds the stub and
  // header rewritten as a comment (QuestFile: "/*" blanks "*/"; SaveFile: ";" blanks
  // CR LF), followed by the plain text. 1: not a container, data untouched. 2: a
  // container of another format version. 3: damaged (cut short, a header whose sizes
  // do not fit the data, a payload that is not whole blocks, a CRC mismatch). After 2
  // or 3 data may have been changed. Never reads outside data.
  int unwrap_container(std::string& data, ContainerMode mode) const;

  // The container around n plain bytes: stub, header, mixed and enciphered payload.
  std::string wrap_container(std::string_view plain) const;

  // The reflected CRC-32 (polynomial EDB88320, start FFFFFFFF, result complemented).
  uint32_t crc32(const char* bytes, size_t length) const;

  // Every 8-byte block in place; each half of a block is its four bytes read as a
  // little-endian number. False, and nothing changed, when length is not a multiple
  // of 8.
  bool encipher_blocks(char* bytes, size_t length) const;
  bool decipher_blocks(char* bytes, size_t length) const;

  // The byte-wise mixing: byte i gets (c + key[j]) added (mix) or subtracted (unmix),
  // where j runs through the key material and c starts at kMixStart and grows by one
  // each time j wraps around.
  void mix_bytes(char* bytes, size_t length) const;
  void unmix_bytes(char* bytes, size_t length) const;

  // The stub as stored in a file (scrambled, with its NUL).
  std::string_view scrambled_stub() const { return {stub_.data(), stub_.size()}; }

 private:
  bool prepared_ = false;
  std::string key_;
  Blowfish cipher_;
  std::array<uint32_t, 256> crc_table_{};
  std::array<char, kContainerStubSize> stub_{};
};

}  // namespace zok
