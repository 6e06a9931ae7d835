#pragma once
// The qs1 form: a byte scrambler that keeps a text's line structure and makes its
// words unreadable. Quests of the older player were published this way (option c),
// and the stub at the head of a qs2 container is stored scrambled.

#include <cstddef>
#include <cstdint>

namespace zok {

// Bytes up to the threshold pass unchanged (NUL, TAB, LF, CR and every other control
// byte); every byte b above it becomes (kQs1Key - b) mod 256. With the key equal to the
// threshold, the bytes above the threshold are mapped onto themselves in reverse order
// (0x20 <-> 0xFF, 0x21 <-> 0xFE, ...), so the scrambler is its own inverse and never
// makes a control byte out of text.
inline constexpr uint8_t kQs1Threshold = 0x1F;
inline constexpr uint8_t kQs1Key = 0x1F;

// Scrambles or unscrambles (the same operation) length bytes in place.
void qs1_scramble(char* bytes, size_t length);

}  // namespace zok
