#pragma once
// The map of a quest: its locations as a graph, read as play reads the quest (its
// character set, containers, includes, comments, continued lines) and without playing
// it. A node per location with the start of its first printed line and the place of
// its label; an edge per way on (a button, a goto, running on into the next location,
// a proc call, an item that makes an action possible); what nothing reaches and where
// the game can only end marked. written as DOT for Graphviz, which lays it out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "options/run_options.hpp"
#include "platform/platform.hpp"

namespace zok {

enum class MapEdgeKind : uint8_t {
  Button,   // btn: the player chooses it
  Goto,     // goto: play goes on there at once
  RunsOn,   // the flow runs on past the next label
  Proc,     // proc: called, and play comes back
  Item,     // inv+ adds the item whose action the target is
};

struct MapNode {
  std::string label;       // UTF-8, as written
  std::string first_line;  // the start of the first text it prints (UTF-8), may be empty
  std::string file;        // where the label stands (UTF-8, as the quest names it)
  uint32_t line = 0;
  uint32_t file_index = 0;  // index into QuestMap::files: one per file name
  bool start = false;       // play begins here (the first location, when nothing precedes it)
  bool common = false;      // a common location (`common`, or `common_N` when common is set)
  bool action = false;      // an item action (`use_...`)
  bool reached = false;     // something reaches it (as --check reckons it)
  bool no_way_out = false;  // entered by play, it offers no way on: the game ends there
  bool quits = false;       // it has a `quit`
};

struct MapEdge {
  uint32_t from = 0;
  uint32_t to = 0;
  MapEdgeKind kind = MapEdgeKind::Button;
  std::string caption;  // a button's caption (UTF-8), or the item's name for Item
};

struct QuestMap {
  // False when the quest could not be read at all; `problems` then says why.
  bool loaded = false;
  std::vector<std::string> problems;  // lines for the error output
  std::vector<std::string> files;     // the files that hold labels, the quest first
  std::vector<MapNode> nodes;         // in the order of the text: the locations first
  uint32_t location_count = 0;        // then, past them, the text before the first label
  std::vector<MapEdge> edges;         // each (from, to, kind, caption) once
};

// Reads the map of the quest at `path` with `options`; qs2 containers open with
// key_material.
QuestMap read_quest_map(const std::string& path, const SourceOptions& options, FileSystem& files,
                        std::string_view key_material);

// The map in the DOT language: node ids n0, n1, ... in the order of `nodes`, every
// text from the quest escaped, one cluster per file when there is more than one.
std::string map_to_dot(const QuestMap& map);

// A text as the inside of a DOT string: quotes and backslashes escaped, '&' written as
// "&amp;" (Graphviz reads entities in labels), control characters as blanks.
std::string dot_escape(std::string_view utf8);

}  // namespace zok
