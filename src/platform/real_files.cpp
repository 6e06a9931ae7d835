// The machine's own files, natively: those of the POSIX calls. The browser build
// leaves this file out and has its own (platform/web/site_file_system.cpp).
#include "platform/platform.hpp"

namespace zok {

std::unique_ptr<FileSystem> make_real_file_system() { return make_posix_file_system(); }

}  // namespace zok
