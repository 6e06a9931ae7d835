// What the browser build's C library lacks of the calls the program makes.
#include <cstddef>

#include <unistd.h>

#include <sys/random.h>

// getrandom through getentropy, which draws on the browser's (or Node's) random
// source and never blocks. At most 256 bytes a call, as getentropy gives.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned flags) {
  (void)flags;
  if (length > 256) length = 256;
  return getentropy(buffer, length) == 0 ? static_cast<ssize_t>(length) : -1;
}
