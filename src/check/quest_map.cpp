#include "check/quest_map.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "check/quest_reading.hpp"
#include "lang/analyser.hpp"
#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"
#include "platform/cp866.hpp"
#include "source/location_table.hpp"
#include "source/source_map.hpp"

namespace zok {

namespace {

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

class MapReader final : public QuestReading::Reader {
 public:
  MapReader(const std::string& path, const SourceOptions& options, FileSystem& files,
            std::string_view key_material)
      : path_(path), reading_(path, options, files, key_material) {}

  QuestMap run();

  void statement(const Statement& st, uint32_t, ElseState state, bool main_line) override {
    examine(st, state, main_line);
  }

 private:
  // What the statements of one location (or of the text before the first label) do.
  struct Node {
    std::string first_line;
    bool has_first_line = false;
    bool ends = false;      // its flow never runs on into the next location
    bool dynamic = false;   // a target built by #...$ leads out of it
    bool quits = false;
  };

  const SourceMap& map() const { return reading_.source_map(); }
  const LocationTable& locations() const { return reading_.locations(); }
  std::string_view record_text(const Statement& st, int i) const { return reading_.record_text(st, i); }
  std::string_view rest_from(const Statement& st, int i) const { return reading_.rest_from(st, i); }

  void examine(const Statement& st, ElseState state, bool main_line);
  // A way from `node` to the label `target`: an edge, or a mask for a target built
  // by #...$. Returns whether it named an existing label.
  bool way(const Statement& st, uint32_t node, std::string_view target, MapEdgeKind kind,
           std::string caption);
  void add_edge(uint32_t from, uint32_t to, MapEdgeKind kind, std::string caption) {
    if (edge_keys_.insert({from, to, kind, caption}).second) {
      edges_.push_back({from, to, kind, std::move(caption)});
    }
  }
  void link_items();
  std::vector<bool> reach() const;

  const std::string& path_;
  QuestReading reading_;
  QuestReading::Lookups lookups_{reading_};
  uint32_t count_ = 0;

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
  if (!reading_.load(out.problems)) return out;
  out.loaded = true;

  count_ = reading_.location_count();
  nodes_.assign(count_ + 1, {});
  reading_.walk(*this);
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
    const std::string_view name = locations().name(i);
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

  const std::vector<uint32_t>& actions = locations().use_locations();
  for (uint32_t i = 0; i < shown_count; ++i) {
    MapNode node;
    const Node& n = nodes_[i];
    if (i < count_) {
      const Location& loc = locations().at(i);
      const SourcePlace place = map().locate(loc.name_start);
      node.label = shown(locations().name(i), 60);
      node.file = map().file_name(place.file);
      node.line = place.line;
      const std::string_view name = locations().name(i);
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

void MapReader::examine(const Statement& st, ElseState state, bool main_line) {
  if (st.record_count == 0) return;
  const uint32_t node = lookups_.node_of(st.span.start);
  Node& n = nodes_[node];
  const LineRecord& r0 = st.records[0];
  if (r0.kind == RecordKind::Let) {
    if (compare_nocase(record_text(st, 0), "common") == 0) common_assigned_ = true;
    return;
  }
  if (r0.kind != RecordKind::Keyword) return;
  const bool unconditional = main_line && state == ElseState::None;
  const bool substituted = lookups_.substituted(st.span.start);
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
        way(st, node, record_text(st, 1), MapEdgeKind::Button, caption);
      }
      break;
    case KwGoto:
      if (st.record_count >= 2 &&
          way(st, node, rest_from(st, 1), MapEdgeKind::Goto, "") && unconditional) {
        n.ends = true;
      }
      break;
    case KwProc:
      if (st.record_count >= 2) way(st, node, rest_from(st, 1), MapEdgeKind::Proc, "");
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

bool MapReader::way(const Statement& st, uint32_t node, std::string_view target,
                    MapEdgeKind kind, std::string caption) {
  if (target.find('#') != std::string_view::npos && lookups_.substituted(st.span.start)) {
    dynamic_masks_.push_back(target_mask(target));
    if (kind != MapEdgeKind::Proc) nodes_[node].dynamic = true;
    return false;
  }
  const uint32_t index = locations().find_location(target);
  if (index >= count_) return false;
  add_edge(node, index, kind, std::move(caption));
  return true;
}

// An item action is possible once its item is added: an edge from each location
// whose inv+ adds an item whose name begins the action's name.
void MapReader::link_items() {
  for (uint32_t i : locations().use_locations()) {
    const std::string_view action = locations().name(i).substr(4);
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
  std::vector<std::string_view> items;
  for (const auto& [item, adders] : items_) items.push_back(item);
  reading_.reach_without_ways(common_assigned_, dynamic_masks_, items, item_masks_, mark,
                              [&](uint32_t i, bool added) {
                                if (added) mark(i);
                              });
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
