#pragma once
// The program's banner and help text: the help screen shown when the program is
// started without arguments (its option and key letters picked out in white), the
// usage text of --help, and the qs2 key material, which is taken from the help text.

#include <string>
#include <string_view>

#include "platform/screen_model.hpp"

namespace zok {

inline constexpr std::string_view kBanner = "ZOK_DOS 1.35 beta 1 [DOS32]";

// The 20 lines of the help text in CP866, each ending in CR LF, with "%s" in the
// first line where the banner goes. Made once, lives until the program ends.
const std::string& help_text();

// The help text with the banner in place of its "%s".
std::string help_screen_text();

// The 56 bytes of the help text that stand right before its second CR (the end of
// its second line): the key material of qs2 containers. Lives as long as the program.
std::string_view help_key_material();

// Shows the help screen: the help text at the cursor in the current attribute, then
// columns 1-4 of the rows of the key lines (17-20) and of the option lines (8-14) in
// attribute 15. The rows are counted back from the cursor's row after printing, so
// the highlight lands right even when printing scrolled the screen.
void show_help_screen(ScreenModel& screen);

// The usage text of --help, in UTF-8 with LF line ends: the help text's lines, then
// the program's own long options.
std::string usage_text();

}  // namespace zok
