#pragma once
// Running another program of the machine as a filter: no shell, the arguments as
// given, its standard input from bytes of ours (through an unnamed temporary file),
// its standard output read back. The map of a quest is laid out this way by dot.

#include <string>
#include <string_view>
#include <vector>

namespace zok {

enum class ExternalStatus { Ok, NotFound, Failed };

// Runs arguments[0], looked up in PATH, with the arguments (none of them is read by a
// shell). Its standard input is `input`, its standard output goes to *output, its
// error output is the program's own. NotFound when no such program can be started;
// Failed, with the reason in *error, when it cannot be run or does not exit with
// status 0.
ExternalStatus run_filter(const std::vector<std::string>& arguments, std::string_view input,
                          std::string* output, std::string* error);

}  // namespace zok
