#include "check/quest_map.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "lang/analyser.hpp"
#include "lang/statement_cache.hpp"
#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"
#include "platform/cp866.hpp"
#include "platform/quiet_platform.hpp"
#include "source/container.hpp"
#include "source/loader.hpp"
#include "source/location_table.hpp"
#include "source/source_map.hpp"
#include "source/source_table.hpp"

namespace zok {

namespace {

bool is_line_end(char c) { return c == '\r' || c == '\0'; }

// Quest text (CP866) as a node shows it: UTF-8, control bytes as blanks, runs of
// blanks as one, cut to about `max` characters.
std::string shown(std::string_view cp866, size_t max) {
  std::string s;
  for (char c : cp866) {
    const char b = static_cast<uint8_t>(c) < 0x20 ? ' ' : c;
    if (b == ' ' && (s.empty() || s.back() == ' ')) continue;
    if (s.size() == max) {
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return cp866_to_utf8(s) + "…";
    }
    s.push_back(b);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return cp866_to_utf8(s);
}

// A mask for mask_match that a name built by #...$ may match: each #...$ stands for
// any run, the rest is taken literally.
std::string target_mask(std::string_view target) {
  std::string mask;
  int depth = 0;
  for (char c : target) {
    if (c == '#') {
      if (depth++ == 0) mask.push_back('*');
      continue;
    }
    if (c == '$' && depth > 0) {
      --depth;
      continue;
    }
    if (depth > 0) continue;
    if (c == '*' || c == '?' || c == '\\') mask.push_back('\\');
    mask.push_back(c);
  }
  return mask;
}

class MapReader {
 public:
  MapReader(const std::string& path, const SourceOptions& options, FileSystem& files,
            std::string_view key_material)
      : path_(path), options_(options), files_(files) {
    container_.prepare(key_material);
  }

  QuestMap run();

 private:
  static constexpr uint32_t kNoStop = UINT32_MAX;

  // What the statements of one location (or of the text before the first label) do.
  struct Node {
    std::string first_line;
    bool has_first_line = false;
    bool ends = false;      // its flow never runs on into the next location
    bool dynamic = false;   // a target built by #...$ leads out of it
    bool quits = false;
  };

  uint32_t node_of(uint32_t pos) const {
    auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return it == starts_.begin() ? count_ : static_cast<uint32_t>(it - starts_.begin()) - 1;
  }
  // Every position of [line_from_, line_to_] ends its line at line_to_, so that the
  // statements of one long line find its end once.
  uint32_t line_end(uint32_t p) {
    if (p >= line_from_ && p <= line_to_) return line_to_;
    line_from_ = p;
    while (p < n_ && !is_line_end(t_[p])) ++p;
    line_to_ = p;
    return p;
  }
  std::string_view record_text(const Statement& st, int i) const { return st.text_of(st.records[i]); }
  std::string_view rest_from(const Statement& st, int i) const {
    const uint32_t start = st.records[i].start;
    const uint32_t end = std::max(start, std::min(st.span.end, n_));
    return std::string_view(t_ + start, end - start);
  }

  void walk(uint32_t pos, ElseState state, uint32_t stop, bool main_line);
  void examine(const Statement& st, ElseState state, bool main_line);
  // A way from `node` to the label `target`: an edge, or a mask for a target built
  // by #...$. Returns whether it named an existing label.
  bool way(uint32_t node, std::string_view target, MapEdgeKind kind, std::string caption);
  void add_edge(uint32_t from, uint32_t to, MapEdgeKind kind, std::string caption) {
    if (edge_keys_.insert({from, to, kind, caption}).second) {
      edges_.push_back({from, to, kind, std::move(caption)});
    }
  }
  void link_items();
  std::vector<bool> reach() const;

  const std::string& path_;
  const SourceOptions& options_;
  FileSystem& files_;
  QuietPlatform platform_;
  Container container_;
  SourceTable sources_;
  SourceMap map_;
  LocationTable locations_;
  StatementCache cache_;  // never designated: each statement is read once
  Analyser analyser_{cache_};

  const char* t_ = nullptr;
  uint32_t n_ = 0;
  uint32_t count_ = 0;
  std::vector<uint32_t> starts_;
  Statement st_;
  // The searches of one line read it once for all its statements (a line of many
  // thousand ifs costs what its length costs).
  SubstitutionSearch substitutions_;
  ElseSearch elses_;
  uint32_t line_from_ = 1, line_to_ = 0;
  std::vector<bool> seen_;  // bit 2 * pos + (else state held), as the checker reads
  struct Branch {
    uint32_t pos;
    ElseState state;
    uint32_t stop;
  };
  std::vector<Branch> branches_;

  std::vector<Node> nodes_;  // count_ + 1: the last is the text before the first label
  std::vector<MapEdge> edges_;
  std::set<std::tuple<uint32_t, uint32_t, MapEdgeKind, std::string>> edge_keys_;
  std::vector<std::string> dynamic_masks_;
  // Items inv+ adds: the name (CP866) and the nodes that add it.
  std::map<std::string, std::vector<uint32_t>> items_;
  std::vector<std::string> item_masks_;
  bool common_assigned_ = false;
};

QuestMap MapReader::run() {
  QuestMap out;
  QuestLoader loader(options_, files_, platform_, container_, sources_);
  const int loaded = loader.load_quest(path_, nullptr, &map_);
  if (loaded == kUnsupportedVersion) {
    out.problems.push_back(path_ + ": эта версия формата qs2 не поддерживается");
  } else if (loaded == kDamagedContainer) {
    out.problems.push_back(path_ + ": qs2-файл поврежден");
  }
  for (const std::string& line : platform_.reports) out.problems.push_back(line);
  if (loaded != kLoaded) return out;
  out.loaded = true;

  const SourceBuffer& text = sources_.entries[0];
  t_ = text.data();
  n_ = text.length();
  locations_.build(sources_);
  count_ = locations_.count();
  for (uint32_t i = 0; i < count_; ++i) starts_.push_back(locations_.at(i).start);
  nodes_.assign(count_ + 1, {});
  seen_.assign(2 * size_t{n_} + 2, false);

  walk(1, ElseState::None, kNoStop, true);
  while (!branches_.empty()) {
    const Branch b = branches_.back();
    branches_.pop_back();
    walk(b.pos, b.state, b.stop, false);
  }
  // Flow that runs on past a label.
  for (uint32_t i = 0; i < count_; ++i) {
    if (!nodes_[i].ends && i + 1 < count_) add_edge(i, i + 1, MapEdgeKind::RunsOn, "");
  }
  link_items();
  const std::vector<bool> reached = reach();

  // The text before the first label is a node of its own only when it does more
  // than run on into the first location.
  const Node& prelude = nodes_[count_];
  bool prelude_node = count_ == 0 || prelude.ends || prelude.dynamic;
  for (const MapEdge& e : edges_) prelude_node = prelude_node || e.from == count_;
  const uint32_t shown_count = count_ + (prelude_node ? 1 : 0);
  out.location_count = count_;
  if (prelude_node && !prelude.ends && count_ > 0) add_edge(count_, 0, MapEdgeKind::RunsOn, "");

  std::map<std::string, uint32_t> file_index;
  auto file_of = [&](const std::string& name) {
    auto [it, added] = file_index.emplace(name, static_cast<uint32_t>(out.files.size()));
    if (added) out.files.push_back(name);
    return it->second;
  };
  file_of(path_);

  // Whether the common location offers a way on, which every location then has.
  bool common_leads_on = false;
  for (uint32_t i = 0; i < count_; ++i) {
    const std::string_view name = locations_.name(i);
    const bool is_common = compare_nocase(name, "common") == 0 ||
                           (common_assigned_ && compare_nocase_n(name, "common_", 7) == 0 &&
                            name.size() > 7);
    if (!is_common) continue;
    common_leads_on = common_leads_on || nodes_[i].dynamic;
    for (const MapEdge& e : edges_) {
      common_leads_on = common_leads_on || (e.from == i && (e.kind == MapEdgeKind::Button ||
                                                            e.kind == MapEdgeKind::Goto));
    }
  }
  // Entered by play (a button, a goto, or running on from such a location), not only
  // called: a procedure without buttons returns, it does not end the game.
  std::vector<bool> entered(shown_count, false);
  std::vector<bool> leads_on(shown_count, false);
  std::vector<bool> runs_on(shown_count, false);
  entered[prelude_node ? count_ : 0] = count_ > 0 || prelude_node;
  for (const MapEdge& e : edges_) {
    if (e.kind == MapEdgeKind::Button || e.kind == MapEdgeKind::Goto ||
        e.kind == MapEdgeKind::RunsOn) {
      if (e.from < shown_count) leads_on[e.from] = true;
    }
    if ((e.kind == MapEdgeKind::Button || e.kind == MapEdgeKind::Goto) && e.to < shown_count) {
      entered[e.to] = true;
    }
    if (e.kind == MapEdgeKind::RunsOn && e.from < shown_count) runs_on[e.from] = true;
  }
  if (prelude_node && runs_on[count_]) entered[0] = true;
  for (uint32_t i = 0; i + 1 < count_; ++i) {
    if (entered[i] && runs_on[i]) entered[i + 1] = true;
  }

  const std::vector<uint32_t>& actions = locations_.use_locations();
  for (uint32_t i = 0; i < shown_count; ++i) {
    MapNode node;
    const Node& n = nodes_[i];
    if (i < count_) {
      const Location& loc = locations_.at(i);
      const SourcePlace place = map_.locate(loc.name_start);
      node.label = shown(locations_.name(i), 60);
      node.file = map_.file_name(place.file);
      node.line = place.line;
      const std::string_view name = locations_.name(i);
      node.common = compare_nocase(name, "common") == 0 ||
                    (common_assigned_ && compare_nocase_n(name, "common_", 7) == 0 &&
                     name.size() > 7);
      node.action = std::find(actions.begin(), actions.end(), i) != actions.end();
      node.start = !prelude_node && i == 0;
    } else {
      node.label = "(начало)";
      node.file = path_;
      node.line = 1;
      node.start = true;
    }
    node.file_index = file_of(node.file);
    node.first_line = n.first_line;
    node.quits = n.quits;
    node.reached = i < count_ ? reached[i] : true;
    node.no_way_out = node.reached && !node.common && !node.action && !n.dynamic &&
                      !leads_on[i] && !common_leads_on && entered[i];
    out.nodes.push_back(std::move(node));
  }
  for (MapEdge& e : edges_) {
    // The text before the first label, when it is no node, is where play starts.
    if (e.from == count_ && !prelude_node) continue;
    out.edges.push_back(std::move(e));
  }
  return out;
}

// Reads statements from pos on as play does: the then branch of an `if` as the
// statement after it, its else branch later as a branch of its own that ends with the
// line. Each statement is read once for each else state it is met in.
void MapReader::walk(uint32_t pos, ElseState state, uint32_t stop, bool main_line) {
  while (pos < n_) {
    // Empty lines hold no statement: passed over at once.
    if (state == ElseState::None) {
      const uint32_t from = pos;
      while (pos + 1 < n_ && pos + 1 < stop && t_[pos] == '\r' && t_[pos + 1] == '\n') pos += 2;
      if (pos >= n_) return;
      if (pos != from && seen_[2 * size_t{pos}]) return;
    }
    const size_t bit = 2 * size_t{pos} + (state == ElseState::Holding ? 1 : 0);
    if (seen_[bit]) return;
    seen_[bit] = true;
    AnalyseMode mode;
    mode.kind = TextKind::Text;
    mode.else_state = state;
    mode.line_end = line_end(pos);
    analyser_.analyse(t_, n_, pos, mode, st_);
    examine(st_, state, main_line);
    const uint32_t next = st_.next_pos;
    ElseState next_state = st_.else_state;
    const LineRecord& r0 = st_.records[0];
    if (st_.record_count > 0 && r0.kind == RecordKind::Keyword && r0.keyword == KwIf) {
      next_state = ElseState::Holding;
      const uint32_t e = elses_.find(t_, n_, next, false);
      if (e < n_ && !is_line_end(t_[e])) branches_.push_back({e, state, line_end(st_.span.start)});
    }
    if (next <= pos || next > stop) return;
    pos = next;
    state = next_state;
  }
}

void MapReader::examine(const Statement& st, ElseState state, bool main_line) {
  if (st.record_count == 0) return;
  const uint32_t node = node_of(st.span.start);
  Node& n = nodes_[node];
  const LineRecord& r0 = st.records[0];
  if (r0.kind == RecordKind::Let) {
    if (compare_nocase(record_text(st, 0), "common") == 0) common_assigned_ = true;
    return;
  }
  if (r0.kind != RecordKind::Keyword) return;
  const bool unconditional = main_line && state == ElseState::None;
  const bool substituted = substitutions_.find(t_, n_, st.span.start).found;
  switch (r0.keyword) {
    case KwPrint:
    case KwP:
    case KwPrintln:
    case KwPln:
      if (!n.has_first_line && st.record_count >= 2) {
        std::string line = shown(rest_from(st, st.record_count - 1), 40);
        if (!line.empty()) {
          n.first_line = std::move(line);
          n.has_first_line = true;
        }
      }
      break;
    case KwBtn:
      if (st.record_count >= 2) {
        const std::string caption =
            st.record_count >= 3 ? shown(rest_from(st, 2), 40) : std::string();
        way(node, record_text(st, 1), MapEdgeKind::Button, caption);
      }
      break;
    case KwGoto:
      if (st.record_count >= 2 &&
          way(node, rest_from(st, 1), MapEdgeKind::Goto, "") && unconditional) {
        n.ends = true;
      }
      break;
    case KwProc:
      if (st.record_count >= 2) way(node, rest_from(st, 1), MapEdgeKind::Proc, "");
      break;
    case KwQuit:
      n.quits = true;
      if (unconditional) n.ends = true;
      break;
    case KwEnd:
      if (unconditional) n.ends = true;
      break;
    case KwInv: {
      if (r0.delim == Token::MinusSign) break;
      const int name_record = st.records[1].delim == Token::Comma ? 2 : 1;
      if (name_record >= st.record_count) break;
      const std::string_view name = rest_from(st, name_record);
      if (substituted && name.find('#') != std::string_view::npos) {
        item_masks_.push_back(target_mask(name));
      } else {
        std::vector<uint32_t>& adders = items_[std::string(name)];
        if (std::find(adders.begin(), adders.end(), node) == adders.end()) adders.push_back(node);
      }
      break;
    }
    default:
      break;
  }
}

bool MapReader::way(uint32_t node, std::string_view target, MapEdgeKind kind,
                    std::string caption) {
  if (target.find('#') != std::string_view::npos &&
      substitutions_.find(t_, n_, st_.span.start).found) {
    dynamic_masks_.push_back(target_mask(target));
    if (kind != MapEdgeKind::Proc) nodes_[node].dynamic = true;
    return false;
  }
  const uint32_t index = locations_.find_location(target);
  if (index >= count_) return false;
  add_edge(node, index, kind, std::move(caption));
  return true;
}

// An item action is possible once its item is added: an edge from each location
// whose inv+ adds an item whose name begins the action's name.
void MapReader::link_items() {
  for (uint32_t i : locations_.use_locations()) {
    const std::string_view action = locations_.name(i).substr(4);
    for (const auto& [item, adders] : items_) {
      if (action.size() < item.size() || compare_nocase_n(action, item, item.size()) != 0) continue;
      for (uint32_t from : adders) add_edge(from, i, MapEdgeKind::Item, shown(item, 40));
    }
  }
}

// What play may reach, reckoned as the checker reckons it: from the text's start, by
// every way on; the common location, the item actions of items the quest adds, and
// whatever a target built by #...$ may name count as reached.
std::vector<bool> MapReader::reach() const {
  std::vector<bool> reached(count_ + 1, false);
  std::vector<uint32_t> queue;
  auto mark = [&](uint32_t node) {
    if (node <= count_ && !reached[node]) {
      reached[node] = true;
      queue.push_back(node);
    }
  };
  mark(count_);
  if (!nodes_[count_].ends && count_ > 0) mark(0);
  for (uint32_t i = 0; i < count_; ++i) {
    const std::string_view name = locations_.name(i);
    if (compare_nocase(name, "common") == 0) mark(i);
    if (common_assigned_ && compare_nocase_n(name, "common_", 7) == 0 && name.size() > 7) mark(i);
    for (const std::string& mask : dynamic_masks_) {
      if (mask_match(mask, name, 1) == 0) mark(i);
    }
  }
  for (uint32_t i : locations_.use_locations()) {
    const std::string_view action = locations_.name(i).substr(4);
    bool has_item = compare_nocase_n(action, "inv", 3) == 0 && action.size() >= 3;
    for (const auto& [item, adders] : items_) {
      has_item = has_item ||
                 (action.size() >= item.size() && compare_nocase_n(action, item, item.size()) == 0);
    }
    for (const std::string& mask : item_masks_) {
      has_item = has_item || mask_match(mask + "*", action, 1) == 0;
    }
    if (has_item) mark(i);
  }
  std::vector<std::vector<uint32_t>> out(count_ + 1);
  for (const MapEdge& e : edges_) {
    if (e.kind != MapEdgeKind::Item) out[e.from].push_back(e.to);
  }
  while (!queue.empty()) {
    const uint32_t node = queue.back();
    queue.pop_back();
    for (uint32_t target : out[node]) mark(target);
  }
  return reached;
}

// The look of each kind of edge.
std::string_view edge_style(MapEdgeKind kind) {
  switch (kind) {
    case MapEdgeKind::Button: return "color=\"#202020\"";
    case MapEdgeKind::Goto: return "color=\"#1f5fbf\", penwidth=1.6";
    case MapEdgeKind::RunsOn: return "color=\"#909090\", style=dotted";
    case MapEdgeKind::Proc:
      return "color=\"#2e8b57\", style=dashed, arrowhead=odot, constraint=false";
    case MapEdgeKind::Item: return "color=\"#8a4fbf\", style=dashed, arrowhead=diamond";
  }
  return "";
}

std::string_view edge_kind_name(MapEdgeKind kind) {
  switch (kind) {
    case MapEdgeKind::Button: return "btn";
    case MapEdgeKind::Goto: return "goto";
    case MapEdgeKind::RunsOn: return "дальше";
    case MapEdgeKind::Proc: return "proc";
    case MapEdgeKind::Item: return "вещь";
  }
  return "";
}

void write_node(std::string& dot, uint32_t index, const MapNode& node, std::string_view indent) {
  std::string label = dot_escape(node.label);
  if (!node.first_line.empty()) label += "\\n" + dot_escape(node.first_line);
  std::string tooltip = node.file + ":" + std::to_string(node.line);
  std::string fill = "#ffffff";
  std::string extra;
  if (node.common) {
    fill = "#fff4c2";
    extra += ", peripheries=2";
    tooltip += " (общая локация)";
  } else if (node.action) {
    fill = "#ece2f7";
    extra += ", shape=note";
    tooltip += " (действие вещи)";
  }
  if (!node.reached) {
    fill = "#f4b6b6";
    extra += ", color=\"#b00000\"";
    tooltip += " (недостижима)";
  } else if (node.no_way_out) {
    fill = "#ffd98a";
    extra += ", color=\"#b06000\"";
    tooltip += " (выхода нет: игра здесь кончается)";
  }
  if (node.start) {
    extra += ", penwidth=2.5";
    tooltip += " (начало игры)";
  }
  dot += std::string(indent) + "n" + std::to_string(index) + " [label=\"" + label +
         "\", tooltip=\"" + dot_escape(tooltip) + "\", fillcolor=\"" + fill + "\"" + extra + "];\n";
}

}  // namespace

QuestMap read_quest_map(const std::string& path, const SourceOptions& options, FileSystem& files,
                        std::string_view key_material) {
  MapReader reader(path, options, files, key_material);
  return reader.run();
}

std::string dot_escape(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '&': out += "&amp;"; break;
      default: out.push_back(static_cast<uint8_t>(c) < 0x20 || c == 0x7f ? ' ' : c);
    }
  }
  return out;
}

std::string map_to_dot(const QuestMap& map) {
  std::string dot =
      "digraph quest {\n"
      "  graph [fontname=\"DejaVu Sans\", fontsize=11, nodesep=0.3, ranksep=0.45];\n"
      "  node [shape=box, style=\"rounded,filled\", fontname=\"DejaVu Sans\", fontsize=10];\n"
      "  edge [fontname=\"DejaVu Sans\", fontsize=8, arrowsize=0.7];\n";
  // Button captions label the edges of a small quest; a large one keeps them in the
  // edges' tooltips, where they do not crowd the picture.
  const bool captions = map.nodes.size() <= 60;
  if (map.files.size() > 1) {
    for (uint32_t f = 0; f < map.files.size(); ++f) {
      dot += "  subgraph cluster_" + std::to_string(f) + " {\n    label=\"" + dot_escape(map.files[f]) +
             "\";\n    style=rounded; color=\"#a0a0a0\";\n";
      for (uint32_t i = 0; i < map.nodes.size(); ++i) {
        if (map.nodes[i].file_index == f) write_node(dot, i, map.nodes[i], "    ");
      }
      dot += "  }\n";
    }
  } else {
    for (uint32_t i = 0; i < map.nodes.size(); ++i) write_node(dot, i, map.nodes[i], "  ");
  }
  for (const MapEdge& e : map.edges) {
    std::string tooltip = std::string(edge_kind_name(e.kind));
    if (!e.caption.empty()) tooltip += ": " + e.caption;
    dot += "  n" + std::to_string(e.from) + " -> n" + std::to_string(e.to) + " [" +
           std::string(edge_style(e.kind)) + ", tooltip=\"" + dot_escape(tooltip) + "\"";
    if (captions && !e.caption.empty()) dot += ", label=\"" + dot_escape(e.caption) + "\"";
    dot += "];\n";
  }
  dot += "}\n";
  return dot;
}

}  // namespace zok
