#include "driver/explorer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "check/quest_map.hpp"
#include "driver/engine.hpp"
#include "driver/shown_only.hpp"
#include "lexicon/fold.hpp"
#include "lexicon/lexicon.hpp"
#include "platform/cp866.hpp"
#include "platform/key_codes.hpp"
#include "platform/keys.hpp"
#include "platform/quiet_platform.hpp"
#include "source/loader.hpp"

namespace zok {

namespace {

// The machine's files for reading, with what one explored game writes (a saved game,
// a log) kept in memory over them: the game reads back what it wrote, as it would on
// disk, and nothing reaches the disk. One for each game.
class OverlayFiles : public FileSystem {
 public:
  explicit OverlayFiles(FileSystem& files) : files_(files) {}
  std::optional<std::string> read_file(const std::string& path, FileResult* result,
                                       size_t max_size) override {
    auto it = written_.find(path);
    if (it == written_.end()) return files_.read_file(path, result, max_size);
    if (it->second.size() > max_size) {
      *result = {FileStatus::TooLarge, "File too large"};
      return std::nullopt;
    }
    *result = {};
    return it->second;
  }
  // A new file, as on disk: a name this game wrote, or one the machine holds, is taken.
  std::unique_ptr<OutputFile> create(const std::string& path, FileResult* result) override {
    FileResult on_disk;
    const bool on_machine =
        files_.read_file(path, &on_disk, 0).has_value() || on_disk.status != FileStatus::NotFound;
    if (written_.contains(path) || on_machine) {
      *result = {FileStatus::Exists, "File exists"};
      return nullptr;
    }
    return std::make_unique<MemoryFile>(written_[path]);
  }
  bool replace_file(const std::string& path, std::string_view bytes, FileResult*,
                    ReplaceMode) override {
    written_[path] = std::string(bytes);
    return true;
  }
  bool same_file(const std::string& a, const std::string& b) override { return files_.same_file(a, b); }
  std::vector<std::string> list_dir(const std::string& dir) override { return files_.list_dir(dir); }

 private:
  class MemoryFile : public OutputFile {
   public:
    explicit MemoryFile(std::string& bytes) : bytes_(bytes) {}
    bool write(std::string_view bytes) override {
      bytes_.append(bytes);
      return true;
    }
    bool close() override { return true; }

   private:
    std::string& bytes_;
  };
  FileSystem& files_;
  std::map<std::string, std::string> written_;
};

// Where a replayed game stopped: at the first key read past its keys.
struct Stop {
  bool reached = false;     // a key was wanted past the keys given
  WaitKind kind = WaitKind::Menu;
  std::vector<std::string> captions;  // the menu's buttons (CP866)
  std::vector<bool> phantom;
  size_t highlighted = 0;
  uint64_t state = 0;       // the state's fingerprint
  std::string last_line;    // the last line on the screen (CP866)
  bool step_limit = false;
  bool out_of_time = false;  // the exploration's time ran out while it played
};

// Visit counts above this one are the same state: a location's first visit and a
// later one differ, as quests tell them apart (count_X = 1); the third visit is as
// the second.
constexpr double kCounterCap = 2;

uint64_t fnv(uint64_t h, std::string_view bytes) {
  for (char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001B3ull;
  }
  return h;
}

std::string row_text(const ScreenRow& row) {
  std::string s;
  for (const Cell& c : row) s.push_back(static_cast<char>(c.ch));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The quest's text as play loads it, with where each byte came from: the lines that
// hold statements, and which of them ran in any game (told by the executor).
class LineCoverage : public StatementObserver {
 public:
  // Loads the quest; false when it cannot be read.
  bool load(const std::string& path, const SourceOptions& options, FileSystem& files,
            std::string_view key_material) {
    container_.prepare(key_material);
    QuestLoader loader(options, files, quiet_, container_, sources_);
    if (loader.load_quest(path, &facts_, &map_) != kLoaded) return false;
    // A load that showed something (an include that stayed, a character the code page
    // lacks) is done again by each game, so that each shows it as play does.
    quiet_load_ = quiet_.reports.empty();
    for (int r = 1; r <= kScreenRows && quiet_load_; ++r) quiet_load_ = row_text(quiet_.screen().row_cells(r)).empty();
    const SourceBuffer& text = sources_.entries[0];
    text_ = std::string_view(text.data(), text.length());
    locations_.build(sources_);
    find_lines();
    return true;
  }
  std::string_view text() const { return text_; }
  // The loaded quest for the games to start from, when its load showed nothing.
  const SourceBuffer* quiet_text() const { return quiet_load_ ? &sources_.entries[0] : nullptr; }
  const QuestFacts& facts() const { return facts_; }
  const Container& container() const { return container_; }
  // Where the last statement run stands in the text (0 before any): at a key read,
  // the place in the quest that waits.
  uint32_t last() const { return last_; }
  void forget_last() {
    last_ = 0;
    entered_ = 0;
    shown_.clear();
  }
  // "FILE:LINE" of a position of the text (empty before any statement).
  std::string place(uint32_t pos) const {
    if (pos == 0) return {};
    const SourcePlace at = map_.locate(pos);
    return map_.file_name(at.file) + ":" + std::to_string(at.line);
  }
  // Where the error line a screen row shows (CP866, from "Ошибка"; a long one only
  // as far as its first row) came from: the statement that was read when the first
  // such line of this game was shown.
  std::string error_place(std::string_view row) const {
    static const std::string word = utf8_to_cp866("Ошибка ");
    while (!row.empty() && row.back() == ' ') row.remove_suffix(1);
    for (const auto& [message, pos] : shown_) {
      const std::string line = word + message;
      if (std::string_view(line).starts_with(row)) return place(pos);
    }
    return {};
  }

  void statement_entered(uint32_t pos) override { entered_ = pos; }
  // Each message once a game: a loop that shows it again and again adds nothing.
  void error_shown(std::string_view message) override {
    for (const auto& shown : shown_) {
      if (shown.first == message) return;
    }
    shown_.emplace_back(message, entered_);
  }
  void statement_run(uint32_t pos) override {
    last_ = pos;
    auto it = std::upper_bound(lines_.begin(), lines_.end(), pos,
                               [](uint32_t p, const Line& l) { return p < l.start; });
    if (it != lines_.begin()) std::prev(it)->ran = true;
  }

  // The lines that hold statements in the reached locations (and before the first
  // label): counted and run, and those never run, in text order, each file line once.
  void report(const std::vector<bool>& visited, ExploreResult& result, bool list) const {
    const uint32_t count = locations_.count();
    std::vector<bool> reached(count + 1, false);
    reached[count] = true;  // the text before the first label runs at each start
    for (uint32_t i = 0; i < count && i < visited.size(); ++i) reached[i] = visited[i];
    for (const Line& l : lines_) {
      if (l.ran) reached[l.location] = true;
    }
    // A line of an included file may stand at several places of the text: it ran when
    // it ran at any of them.
    std::map<std::pair<uint32_t, uint32_t>, bool> ran;
    std::vector<std::pair<uint32_t, uint32_t>> order;
    for (const Line& l : lines_) {
      if (!l.counted || !reached[l.location]) continue;
      const SourcePlace place = map_.locate(l.first);
      const auto key = std::make_pair(place.file, place.line);
      auto [it, added] = ran.emplace(key, l.ran);
      if (added) order.push_back(key);
      it->second = it->second || l.ran;
    }
    result.lines = ran.size();
    result.lines_run = 0;
    for (const auto& [key, r] : ran) result.lines_run += r ? 1 : 0;
    if (!list) return;
    for (const auto& key : order) {
      if (!ran[key]) result.lines_never_run.push_back({map_.file_name(key.first), key.second});
    }
  }

 private:
  struct Line {
    uint32_t start = 0;     // its first byte in the text
    uint32_t first = 0;     // its first statement's
    uint32_t location = 0;  // the location it belongs to (the count: before the first label)
    bool counted = false;   // it holds a statement play would run
    bool ran = false;
  };

  // Every line of the text, and whether it holds a statement: a line that is not empty
  // and no label (a label line counts when a statement follows the label's `&`). The
  // `end` that loading adds after the quest is not the quest's.
  void find_lines() {
    const uint32_t n = static_cast<uint32_t>(text_.size());
    const uint32_t quest_end = n >= 7 ? n - 7 : n;  // CR LF "end" CR LF
    std::vector<uint32_t> starts;
    for (uint32_t i = 0; i < locations_.count(); ++i) starts.push_back(locations_.at(i).start);
    uint32_t pos = 0;
    while (pos < n) {
      uint32_t end = pos;
      while (end < n && text_[end] != '\r') ++end;
      Line l;
      l.start = pos;
      uint32_t p = pos;
      while (p < end && (is_blank(text_[p]) || text_[p] == '\0')) ++p;
      if (p < end && text_[p] == ':') {
        uint32_t amp = p;
        while (amp < end && text_[amp] != '&') ++amp;
        p = amp + 1;
        while (p < end && is_blank(text_[p])) ++p;
        if (p < end && text_[p] == ':') p = end;  // another label
      }
      l.first = p;
      l.counted = p < end && pos < quest_end;
      const auto after = std::upper_bound(starts.begin(), starts.end(), p);
      l.location = after == starts.begin() ? locations_.count()
                                            : static_cast<uint32_t>(after - starts.begin() - 1);
      lines_.push_back(l);
      pos = end + 1;
      if (pos < n && text_[pos] == '\n') ++pos;
    }
  }

  QuietPlatform quiet_;
  Container container_;
  QuestFacts facts_;
  bool quiet_load_ = false;
  SourceTable sources_;
  SourceMap map_;
  LocationTable locations_;
  std::string_view text_;
  std::vector<Line> lines_;
  uint32_t last_ = 0;
  uint32_t entered_ = 0;  // the statement being read
  std::vector<std::pair<std::string, uint32_t>> shown_;  // this game's error lines and where
};

// The names left out of a state: the ones the author named, and those found to decide
// nothing, settled at the first state (the player's own names are known by then).
struct StateIgnore {
  std::unordered_set<std::string, FoldedHash, FoldedEqual> names;  // CP866, any case
  std::vector<std::string> found;  // CP866, the ones found among the quest's own names
  size_t found_played = 0;         // and how many of the names play writes
  bool settled = false;
  bool find = true;
  std::string_view text;

  void settle(const VariableStore& store) {
    settled = true;
    if (!find) return;
    PlayerNames player;
    for (const Variable* v = store.first(); v != nullptr; v = v->next) {
      if (v->kind == VariableKind::VisitCounter || v->kind == VariableKind::LocationText) {
        player.written.push_back(v->name);
      } else if (v->kind != VariableKind::Ordinary) {
        player.special.push_back(v->name);
      }
    }
    // A new entry copies the location's name into previous_loc.
    if (store.specials().current_loc && store.specials().previous_loc) {
      player.flows.emplace_back(store.specials().current_loc->name, store.specials().previous_loc->name);
    }
    const std::unordered_set<std::string> written(player.written.begin(), player.written.end());
    for (std::string& name : names_deciding_nothing(text, player)) {
      names.insert(name);
      if (written.contains(name)) {
        ++found_played;
      } else {
        found.push_back(std::move(name));
      }
    }
  }
};

// The explorer's platform: feeds the keys of one path, then, at the first key wanted
// past them, notes where the game stands and ends it (the keyboard is gone). Its
// clock is virtual, as in scripted play; error lines are caught as the console
// writes them (rows that scroll off or are cleared, and the rows on the screen at each
// key read).
class ExplorePlatform : public Platform, private ScrollObserver {
 public:
  ExplorePlatform(const std::vector<uint16_t>& keys, uint64_t step_limit,
                  std::chrono::steady_clock::time_point deadline,
                  StateIgnore& ignore, const LineCoverage& coverage, std::vector<bool>& visited)
      : keys_(keys), step_limit_(step_limit), deadline_(deadline), ignore_(ignore),
        coverage_(coverage), visited_(visited) {
    screen().set_scroll_observer(this);
  }

  void attach(const Engine& engine) { engine_ = &engine; }
  Stop stop;
  std::set<std::string> errors;  // error lines met (CP866)

  uint16_t read_key(WaitKind kind) override { return next_key(kind); }
  std::optional<uint16_t> read_key_until(uint32_t deadline91, WaitKind kind) override {
    // A timed menu: the time running out is a choice of its own (key 0 here).
    const uint16_t key = next_key(kind);
    if (key == kTimeOutKey && !closed_) {
      clock_ = std::max<uint64_t>(clock_, uint64_t{deadline91} * 1000);
      return std::nullopt;
    }
    return key;
  }
  bool closed() const override { return closed_; }
  uint32_t ticks_since_midnight() override { return clock91() / 5; }
  uint32_t clock91() override { return static_cast<uint32_t>(clock_ / 1000); }
  void delay_ms(uint32_t ms) override { clock_ += uint64_t{ms} * 91; }
  void wait_until(uint32_t deadline91) override {
    clock_ = std::max<uint64_t>(clock_, uint64_t{deadline91} * 1000);
  }
  int64_t calendar_now() override { return 0; }
  void present() override { note_visits(); }
  void show_menu(std::span<const MenuButton> buttons, size_t highlighted) override {
    captions_.clear();
    phantom_.clear();
    for (const MenuButton& b : buttons) {
      captions_.emplace_back(b.caption);
      phantom_.push_back(b.phantom);
    }
    highlighted_ = highlighted;
  }

  // The key that lets a timed menu's time run out.
  static constexpr uint16_t kTimeOutKey = 0xFFFF;

 protected:
  void write_error_output(std::string_view) override {}
  bool count_steps() override {
    if (closed_) return false;
    steps_ += 1000;
    if (step_limit_ != 0 && steps_ > step_limit_) {
      stop.step_limit = true;
      stop.reached = true;
      closed_ = true;
      return false;
    }
    // The time bound holds inside a game too: one that never reads a key (with no step
    // limit) cannot hold the exploration past it.
    if (std::chrono::steady_clock::now() > deadline_) {
      stop.out_of_time = true;
      closed_ = true;
      return false;
    }
    step_allowance_ = 1000;
    return true;
  }

 private:
  void row_scrolled_off(const ScreenRow& row) override { look_for_error(row); }
  void row_cleared(const ScreenRow& row) override { look_for_error(row); }
  void look_for_error(const ScreenRow& row) {
    static const std::string prefix = utf8_to_cp866("  Ошибка ");
    // Most rows are no error line: the first cells tell it without copying the row.
    if (row.size() < prefix.size()) return;
    for (size_t i = 0; i < prefix.size(); ++i) {
      if (row[i].ch != static_cast<uint8_t>(prefix[i])) return;
    }
    errors.insert(row_text(row).substr(2));
  }
  void note_visits() {
    if (engine_ == nullptr) return;
    const LocationTable& locations = engine_->locations();
    if (visited_.size() < locations.count()) visited_.resize(locations.count(), false);
    // The common location counts no visits: it has run once a button was chosen.
    const uint32_t common = engine_->store().common_location();
    if (common < locations.count() && chose_button_) visited_[common] = true;
    for (uint32_t i = 0; i < locations.count(); ++i) {
      if (visited_[i]) continue;
      const Variable* counter = engine_->store().visit_counter(i);
      if (counter != nullptr && counter->value > 0) visited_[i] = true;
    }
  }
  uint16_t next_key(WaitKind kind) {
    note_visits();
    for (int r = 1; r <= kScreenRows; ++r) look_for_error(screen().row_cells(r));
    if (closed_) return 0;
    steps_ = 0;
    step_allowance_ = 0;
    if (at_ < keys_.size()) {
      if (kind == WaitKind::Menu || kind == WaitKind::TimedMenu) chose_button_ = true;
      captions_.clear();
      phantom_.clear();
      return keys_[at_++];
    }
    // Past the keys: where the game stands.
    stop.reached = true;
    stop.kind = kind;
    stop.captions = captions_;
    stop.phantom = phantom_;
    stop.highlighted = highlighted_;
    // The last line shown; after a game, the last one above the question.
    bool skip = kind == WaitKind::Question;
    for (int r = kScreenRows; r >= 1; --r) {
      std::string text = row_text(screen().row_cells(r));
      if (text.empty()) continue;
      if (skip) {
        skip = false;
        continue;
      }
      // A menu's buttons are not what the location said.
      bool button = false;
      for (const std::string& c : captions_) {
        const size_t first = text.find_first_not_of(' ');
        button = button || (!c.empty() && first != std::string::npos &&
                            std::string_view(text).substr(first).starts_with(c));
      }
      if (button) continue;
      stop.last_line = std::move(text);
      break;
    }
    stop.state = fingerprint(kind);
    closed_ = true;
    return 0;
  }
  // The state as the game can tell it: every variable, string, item and visit counter
  // in the store (but those left out), the call stack, the kind of wait, the place in
  // the quest that waits (the last statement run) and its menu.
  uint64_t fingerprint(WaitKind kind) const {
    uint64_t h = 0xCBF29CE484222325ull;
    char head[16];
    const int head_length = std::snprintf(head, sizeof head, "%d@%u;", static_cast<int>(kind), coverage_.last());
    h = fnv(h, std::string_view(head, static_cast<size_t>(head_length)));
    if (engine_ != nullptr) {
      if (!ignore_.settled) ignore_.settle(engine_->store());
      for (const Variable* v = engine_->store().first(); v != nullptr; v = v->next) {
        if (ignore_.names.contains(v->name)) continue;
        h = fnv(h, v->name);
        char buffer[48];
        // A visit counter counts up to kCounterCap here: a loop of locations that adds
        // visits and nothing else is played round once or twice, not forever.
        double value = v->value;
        if (v->kind == VariableKind::VisitCounter && value > kCounterCap) value = kCounterCap;
        const int n = std::snprintf(buffer, sizeof buffer, "|%d|%.17g|", v->is_item ? 1 : 0, value);
        h = fnv(h, std::string_view(buffer, static_cast<size_t>(n)));
        h = fnv(h, v->text.get());
        h = fnv(h, "\n");
      }
      for (const CallFrame& f : engine_->calls().frames()) {
        char buffer[48];
        const int n = std::snprintf(buffer, sizeof buffer, "%u:%u:%d;", f.location, f.offset,
                                    f.new_entry ? 1 : 0);
        h = fnv(h, std::string_view(buffer, static_cast<size_t>(n)));
      }
    }
    for (size_t i = 0; i < captions_.size(); ++i) {
      h = fnv(h, captions_[i]);
      h = fnv(h, phantom_[i] ? "\1" : "\2");
    }
    return h;
  }

  const std::vector<uint16_t>& keys_;
  size_t at_ = 0;
  uint64_t step_limit_;
  std::chrono::steady_clock::time_point deadline_;
  StateIgnore& ignore_;
  const LineCoverage& coverage_;
  uint64_t steps_ = 0;
  uint64_t clock_ = 0;
  bool closed_ = false;
  bool chose_button_ = false;  // a key was given at a menu (approximately: a button chosen)
  const Engine* engine_ = nullptr;
  std::vector<bool>& visited_;
  std::vector<std::string> captions_;
  std::vector<bool> phantom_;
  size_t highlighted_ = 0;
};

// The keys that choose button k of a menu: its digit for the first nine, otherwise
// Home, the arrow down k times and Enter.
std::vector<uint16_t> keys_for_button(size_t k, size_t h) {
  if (k < 9) return {*key_for_char(static_cast<char32_t>('1' + k))};
  std::vector<uint16_t> keys;
  if (h > k || h == SIZE_MAX) h = 0;
  // From the top: Home, then down.
  keys.push_back(key::kHome);
  for (size_t i = 0; i < k; ++i) keys.push_back(key::kDown);
  keys.push_back(key::kEnter);
  return keys;
}

// A path: the choice that led from its parent's state.
struct Path {
  int64_t parent = -1;
  uint32_t seed = 0;
  uint32_t depth = 0;
  std::vector<uint16_t> keys;  // this step's keys
};

std::vector<uint16_t> whole_keys(const std::vector<Path>& paths, int64_t index) {
  std::vector<uint16_t> keys;
  std::vector<int64_t> chain;
  for (int64_t i = index; i >= 0; i = paths[i].parent) chain.push_back(i);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const std::vector<uint16_t>& step = paths[*it].keys;
    keys.insert(keys.end(), step.begin(), step.end());
  }
  return keys;
}

}  // namespace

std::string key_script(uint32_t seed, const std::vector<uint16_t>& keys) {
  std::string out = "# seed " + std::to_string(seed) + "\n";
  for (uint16_t k : keys) {
    out += (k == ExplorePlatform::kTimeOutKey ? std::string("wait") : script_item_for(k)) + "\n";
  }
  return out;
}

ExploreResult explore_quest(FileSystem& files, const RunOptions& options,
                            const ExploreOptions& explore, std::string_view key_material,
                            std::ostream& progress) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  ExploreResult result;

  const QuestMap map = read_quest_map(options.paths.quest_path, options.source, files, key_material);
  if (!map.loaded) {
    result.reports = map.problems;
    return result;
  }
  for (uint32_t i = 0; i < map.location_count; ++i) {
    result.locations.push_back({map.nodes[i].label, map.nodes[i].file, map.nodes[i].line, false});
  }
  std::vector<bool> visited;
  LineCoverage coverage;
  StateIgnore ignore;
  ignore.names.insert(explore.ignore.begin(), explore.ignore.end());
  ignore.find = explore.ignore_found;
  const bool coverage_loaded = coverage.load(options.paths.quest_path, options.source, files, key_material);
  if (coverage_loaded) {
    ignore.text = coverage.text();
  } else {
    ignore.find = false;
  }

  std::vector<Path> paths;
  std::deque<int64_t> queue;
  for (uint32_t s = 0; s < std::max<uint32_t>(explore.seeds, 1); ++s) {
    paths.push_back({-1, explore.seed + s, 0, {}});
    queue.push_back(static_cast<int64_t>(paths.size()) - 1);
  }
  // The states played on, numbered as found: the path that found each (the shortest),
  // its last line, the statement that waits there, the states its choices lead to,
  // and whether one of them ends the game.
  std::unordered_map<uint64_t, uint32_t> state_number;
  std::vector<int64_t> state_paths;
  std::vector<std::string> state_lines;
  std::vector<uint32_t> state_waits;
  std::vector<std::vector<uint32_t>> moves;
  std::vector<bool> ends_from;
  std::vector<int64_t> path_state;  // for each path played: the state it reached, or -1
  std::set<std::string> errors_reported;
  std::set<std::string> endings_seen;
  std::set<std::string> dead_ends_seen;
  bool step_limit_reported = false;
  RunOptions run_options = options;
  run_options.play.write_log = false;
  auto last_progress = started;

  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
  const auto deadline =
      started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(explore.seconds));
  while (!queue.empty()) {
    if (elapsed() > explore.seconds) {
      result.bound = "time";
      break;
    }
    if (result.states >= explore.max_states) {
      result.bound = "states";
      break;
    }
    const int64_t index = queue.front();
    queue.pop_front();
    const Path path = paths[index];
    const std::vector<uint16_t> keys = whole_keys(paths, index);
    if (path_state.size() < paths.size()) path_state.resize(paths.size(), -1);
    ExplorePlatform platform(keys, explore.step_limit, deadline, ignore, coverage, visited);
    coverage.forget_last();
    {
      OverlayFiles game_files(files);
      Engine engine(platform, game_files, run_options, path.seed, key_material,
                    coverage_loaded ? &coverage.container() : nullptr);
      if (coverage_loaded && coverage.quiet_text() != nullptr) {
        engine.use_loaded_quest(*coverage.quiet_text(), coverage.facts());
      }
      platform.attach(engine);
      engine.set_statement_observer(&coverage);
      const int status = engine.run_games();
      ++result.runs;
      if (status == 1 && !platform.stop.reached && result.runs == 1) return result;  // not loaded
    }
    result.loaded = true;
    if (platform.stop.out_of_time) {
      result.bound = "time";
      break;
    }
    for (const std::string& e : platform.errors) {
      if (errors_reported.insert(e).second) {
        result.problems.push_back(
            {ProblemKind::ErrorLine, cp866_to_utf8(e), path.seed, keys, coverage.error_place(e)});
      }
    }
    const Stop& stop = platform.stop;
    if (!stop.reached) continue;
    if (stop.step_limit) {
      if (!step_limit_reported) {
        step_limit_reported = true;
        result.problems.push_back({ProblemKind::StepLimit,
                                   "больше " + std::to_string(explore.step_limit) +
                                       " операторов без чтения клавиши: петля без выхода?",
                                   path.seed, keys, coverage.place(coverage.last())});
      }
      continue;
    }
    // The state this game left from: its parent's.
    const int64_t from = path.parent >= 0 ? path_state[path.parent] : -1;
    if (stop.kind == WaitKind::Question) {
      if (from >= 0) ends_from[from] = true;
      if (endings_seen.insert(stop.last_line).second) {
        result.endings.push_back(
            {cp866_to_utf8(stop.last_line), path.seed, keys, coverage.place(coverage.last())});
      }
      continue;
    }
    auto [known, added] = state_number.emplace(stop.state, static_cast<uint32_t>(state_paths.size()));
    if (path_state.size() < paths.size()) path_state.resize(paths.size(), -1);
    path_state[index] = known->second;
    if (from >= 0) moves[from].push_back(known->second);
    if (!added) continue;
    state_paths.push_back(index);
    state_lines.push_back(stop.last_line);
    state_waits.push_back(coverage.last());
    moves.emplace_back();
    ends_from.push_back(false);
    ++result.states;
    result.depth = std::max(result.depth, path.depth);
    if (explore.progress && Clock::now() - last_progress > std::chrono::milliseconds(250)) {
      last_progress = Clock::now();
      const double t = elapsed();
      char line[160];
      std::snprintf(line, sizeof line,
                    "\rexplore: %llu states, depth %u, %.0f states/s, %.0f s left   ",
                    static_cast<unsigned long long>(result.states), result.depth,
                    t > 0 ? static_cast<double>(result.states) / t : 0.0,
                    std::max(0.0, explore.seconds - t));
      progress << line << std::flush;
    }
    // The choices the wait offers.
    std::vector<std::vector<uint16_t>> choices;
    switch (stop.kind) {
      case WaitKind::Menu:
      case WaitKind::TimedMenu: {
        bool any = false;
        for (size_t k = 0; k < stop.captions.size(); ++k) {
          if (stop.phantom[k]) continue;
          any = true;
          choices.push_back(keys_for_button(k, stop.highlighted));
        }
        if (stop.kind == WaitKind::TimedMenu) {
          choices.push_back({ExplorePlatform::kTimeOutKey});
          any = true;
        }
        if (!any && dead_ends_seen.insert(stop.last_line).second) {
          std::string buttons;
          for (const std::string& c : stop.captions) {
            buttons += (buttons.empty() ? "«" : ", «") + cp866_to_utf8(c) + "»";
          }
          result.problems.push_back(
              {ProblemKind::DeadEnd,
               "в меню нет кнопки, которую можно выбрать (кнопки без меток: " + buttons + ")",
               path.seed, keys, coverage.place(coverage.last())});
        }
        choices.push_back({*key_for_char('i')});
        choices.push_back({*key_for_char('u')});
        break;
      }
      case WaitKind::Input:
        for (const std::string& answer : explore.answers) {
          std::vector<uint16_t> typed;
          size_t pos = 0;
          bool ok = true;
          while (pos < answer.size()) {
            auto ch = decode_utf8(answer, pos);
            auto key = ch ? key_for_char(*ch) : std::nullopt;
            if (!key) {
              ok = false;
              break;
            }
            typed.push_back(*key);
          }
          if (!ok) continue;
          typed.push_back(key::kEnter);
          choices.push_back(std::move(typed));
        }
        choices.push_back({key::kEnter});
        break;
      default:
        choices.push_back({key::kEnter});
        break;
    }
    if (path.depth >= explore.max_depth) {
      if (result.bound.empty()) result.bound = "depth";
      continue;
    }
    for (std::vector<uint16_t>& c : choices) {
      paths.push_back({index, path.seed, path.depth + 1, std::move(c)});
      queue.push_back(static_cast<int64_t>(paths.size()) - 1);
    }
  }
  if (!queue.empty() && result.bound.empty()) result.bound = "time";
  result.complete = result.bound.empty();
  // A loop with no way out: states from which no choice ever ends the game, in a quest
  // that can end. Known only when every state was played; the first one found (the
  // nearest to the start) is reported.
  if (result.complete && !result.endings.empty()) {
    const size_t n = state_paths.size();
    std::vector<std::vector<uint32_t>> back(n);
    for (uint32_t a = 0; a < n; ++a) {
      for (uint32_t b : moves[a]) back[b].push_back(a);
    }
    std::vector<bool> can_end(n, false);
    std::vector<uint32_t> work;
    for (uint32_t a = 0; a < n; ++a) {
      if (ends_from[a]) {
        can_end[a] = true;
        work.push_back(a);
      }
    }
    while (!work.empty()) {
      const uint32_t b = work.back();
      work.pop_back();
      for (uint32_t a : back[b]) {
        if (!can_end[a]) {
          can_end[a] = true;
          work.push_back(a);
        }
      }
    }
    size_t trapped = 0;
    for (uint32_t a = 0; a < n; ++a) trapped += can_end[a] ? 0 : 1;
    for (uint32_t a = 0; a < n && trapped > 0; ++a) {
      if (can_end[a]) continue;
      const int64_t at = state_paths[a];
      result.problems.push_back(
          {ProblemKind::DeadEnd,
           "петля без выхода: отсюда игру не закончить (" + cp866_to_utf8(state_lines[a]) +
               "; таких состояний: " + std::to_string(trapped) + ")",
           paths[at].seed, whole_keys(paths, at), coverage.place(state_waits[a])});
      break;
    }
  }
  if (explore.progress) progress << "\r" << std::string(70, ' ') << "\r" << std::flush;
  for (size_t i = 0; i < result.locations.size() && i < visited.size(); ++i) {
    result.locations[i].reached = visited[i];
  }
  coverage.report(visited, result, result.complete);
  for (const std::string& name : ignore.found) result.ignored_found.push_back(cp866_to_utf8(name));
  result.ignored_played = ignore.found_played;
  result.seconds = elapsed();
  return result;
}

}  // namespace zok
