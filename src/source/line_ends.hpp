#pragma once
// Line ends settled once, where a file's text is read. The player reads every text
// (a quest, its included files, a saved game) with the line ends DOS quests have, CR
// LF, whatever form the file was saved in; past this point nothing looks for an LF of
// its own, so no search can treat a file with Unix line ends differently.

#include <string>

namespace zok {

// Rewrites text in place so that a CR stands before every LF: an LF that no CR
// precedes becomes CR LF; a CR LF pair and a CR that no LF follows stay as they are.
// A text whose every LF follows a CR (a DOS file) is neither changed nor copied.
void settle_line_ends(std::string& text);

}  // namespace zok
