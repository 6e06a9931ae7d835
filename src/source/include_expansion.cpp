#include "source/include_expansion.hpp"

#include <cstring>
#include <vector>

#include "source/byte_scan.hpp"
#include "source/code_page.hpp"

namespace zok {

namespace {

constexpr std::string_view kWord = "include";

// One file's text still to be read: bytes [pos, end) of data. A segment whose bytes
// are shared (a cached included file, spliced in more than once) has no writable
// pointer and is copied before a file name in it is changed.
struct Segment {
  const char* data;
  char* writable;
  size_t pos;
  size_t end;
  int depth;
  size_t nul;  // the first NUL at or after pos, or end
  // Where data[0] came from: a file and the offset in it.
  TextOrigin origin;
};

// A place in the rest of the text: a segment (index into the stack; a lower index
// comes later in the text) and an offset in it.
struct Cursor {
  size_t seg;
  size_t pos;
};

class Expander {
 public:
  Expander(IncludeProvider& provider, size_t size_limit, ExpandedText& result)
      : provider_(provider), size_limit_(size_limit), result_(result) {}

  void run(std::string& text, std::string_view tail);

 private:
  // Stream access across segments. The end of the stream reads as NUL.
  void settle(Cursor& c) const {
    while (c.pos == segs_[c.seg].end && c.seg > 0) {
      --c.seg;
      c.pos = segs_[c.seg].pos;
    }
  }
  bool at_end(const Cursor& c) const { return c.seg == 0 && c.pos == segs_[0].end; }
  char byte(const Cursor& c) const { return at_end(c) ? '\0' : segs_[c.seg].data[c.pos]; }
  void advance(Cursor& c) const {
    if (at_end(c)) return;
    ++c.pos;
    settle(c);
  }
  Cursor top_cursor() const {
    Cursor c{segs_.size() - 1, segs_.back().pos};
    settle(c);
    return c;
  }

  void emit(size_t seg, size_t from, size_t n);
  // Moves the read position n bytes on, emitting them or dropping them.
  void take(size_t n, bool keep);
  void push(const char* data, char* writable, size_t size, int depth, const void* file) {
    const void* nul = size ? std::memchr(data, '\0', size) : nullptr;
    size_t at = nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
    segs_.push_back({data, writable, 0, size, depth, at, TextOrigin{file, 0}});
    remaining_ += size;
  }
  void pop_top();
  // Gives a shared segment a private copy of its unread bytes; returns the amount by
  // which positions in it moved down.
  size_t make_writable(size_t seg);

  bool no_quote_from(const Cursor& c) const {
    return has_no_quote_ &&
           (c.seg < no_quote_seg_ || (c.seg == no_quote_seg_ && c.pos >= no_quote_pos_));
  }
  // The closing quote at or after c before the next NUL.
  bool find_quote(Cursor& c);

  bool crossing_match(size_t k) const;
  void handle_directive();
  void emit_everything();

  IncludeProvider& provider_;
  size_t size_limit_;
  ExpandedText& result_;
  std::vector<Segment> segs_;
  size_t remaining_ = 0;  // unread bytes in all segments
  // Where the last emitted piece came from, so that adjacent bytes join one piece.
  const char* last_data_ = nullptr;
  size_t last_end_ = 0;
  // A search for a closing quote from this place found none before the NUL that ends
  // the search: later searches that reach it stop there.
  bool has_no_quote_ = false;
  size_t no_quote_seg_ = 0;
  size_t no_quote_pos_ = 0;
};

void Expander::emit(size_t seg, size_t from, size_t n) {
  if (n == 0) return;
  const char* base = segs_[seg].data;
  if (!result_.pieces.empty() && last_data_ == base && last_end_ == from) {
    result_.pieces.back().size += n;
  } else {
    result_.pieces.push_back({base + from, n});
    if (result_.track_origins) {
      const TextOrigin& o = segs_[seg].origin;
      result_.origins.push_back({o.file, o.offset + from});
    }
  }
  last_data_ = base;
  last_end_ = from + n;
  result_.size += n;
}

void Expander::pop_top() {
  const size_t index = segs_.size() - 1;
  remaining_ -= segs_.back().end - segs_.back().pos;
  segs_.pop_back();
  if (has_no_quote_ && no_quote_seg_ == index) {
    // Everything below lies after the place the fact was about.
    if (index == 0) {
      has_no_quote_ = false;
    } else {
      no_quote_seg_ = index - 1;
      no_quote_pos_ = 0;
    }
  }
}

void Expander::take(size_t n, bool keep) {
  while (n > 0 && !segs_.empty()) {
    Segment& s = segs_.back();
    size_t step = std::min(n, s.end - s.pos);
    if (step == 0 && segs_.size() == 1) break;
    if (keep) emit(segs_.size() - 1, s.pos, step);
    s.pos += step;
    remaining_ -= step;
    n -= step;
    if (s.pos == s.end && segs_.size() > 1) pop_top();
  }
}

size_t Expander::make_writable(size_t seg) {
  Segment& s = segs_[seg];
  const size_t shift = s.pos;
  std::string& copy = result_.copies.emplace_back(s.data + s.pos, s.end - s.pos);
  s.data = copy.data();
  s.writable = copy.data();
  s.end -= shift;
  s.nul -= shift;
  s.pos = 0;
  s.origin.offset += shift;
  if (has_no_quote_ && no_quote_seg_ == seg) {
    no_quote_pos_ = no_quote_pos_ > shift ? no_quote_pos_ - shift : 0;
  }
  return shift;
}

bool Expander::find_quote(Cursor& c) {
  const Cursor start = c;
  for (;;) {
    if (no_quote_from(c) || at_end(c)) break;
    const Segment& s = segs_[c.seg];
    size_t k = c.pos;
    while (k < s.end && s.data[k] != '"' && s.data[k] != '\0') ++k;
    c.pos = k;
    if (k < s.end) {
      if (s.data[k] == '"') return true;
      break;
    }
    settle(c);
  }
  has_no_quote_ = true;
  no_quote_seg_ = start.seg;
  no_quote_pos_ = start.pos;
  return false;
}

bool Expander::crossing_match(size_t k) const {
  Cursor c{segs_.size() - 1, k};
  for (char w : kWord) {
    if (at_end(c) || byte(c) != w) return false;
    advance(c);
  }
  return true;
}

void Expander::emit_everything() {
  while (!segs_.empty()) {
    Segment& s = segs_.back();
    emit(segs_.size() - 1, s.pos, s.end - s.pos);
    s.pos = s.end;
    pop_top();
  }
}

void Expander::handle_directive() {
  // The stream starts with the seven letters.
  const int depth = segs_.back().depth;
  const TextOrigin at{segs_.back().origin.file, segs_.back().origin.offset + segs_.back().pos};
  Cursor c = top_cursor();
  size_t length = 0;  // bytes from the first letter to the cursor
  for (size_t i = 0; i < kWord.size(); ++i, ++length) advance(c);
  while (byte(c) == ' ' || byte(c) == '\t') {
    advance(c);
    ++length;
  }
  if (byte(c) != '"') {
    take(kWord.size(), true);
    return;
  }
  advance(c);
  ++length;
  Cursor close = c;
  if (!find_quote(close)) {
    take(kWord.size(), true);
    return;
  }

  // The name, as written and mapped to Windows-1251; the text keeps the mapped bytes.
  std::string name;
  for (Cursor n = c; n.seg != close.seg || n.pos != close.pos; advance(n)) name.push_back(byte(n));
  length += name.size() + 1;
  std::string file_name = name;
  bool changes = false;
  for (char& ch : file_name) {
    char mapped = static_cast<char>(kDosToWin[static_cast<unsigned char>(ch)]);
    changes |= mapped != ch;
    ch = mapped;
  }
  if (changes) {
    Cursor n = c;
    for (char mapped : file_name) {
      Segment& s = segs_[n.seg];
      if (!s.writable) {
        size_t shift = make_writable(n.seg);
        n.pos -= shift;
        if (close.seg == n.seg) close.pos -= shift;
      }
      s.writable[n.pos] = mapped;
      advance(n);
    }
  }

  const std::string* content = provider_.fetch(name, file_name, depth + 1);
  // A directive that stays in the text is recorded when origins are tracked.
  auto leave = [&](DirectiveRecord::Outcome outcome) {
    if (result_.track_origins) {
      result_.directives.push_back({at, result_.size, std::move(name), depth + 1, outcome});
    }
    take(kWord.size(), true);
  };
  if (!content) {
    leave(DirectiveRecord::Outcome::Left);
    return;
  }
  const size_t total = result_.size + remaining_;
  if (total - length + content->size() > size_limit_) {
    provider_.refuse_too_large(name);
    leave(DirectiveRecord::Outcome::TooLarge);
    return;
  }
  take(length, false);
  // A file whose text came to nothing (a byte order mark alone) just removes the
  // directive.
  if (!content->empty()) push(content->data(), nullptr, content->size(), depth + 1, content);
}

void Expander::run(std::string& text, std::string_view tail) {
  std::string& tail_copy = result_.copies.emplace_back(tail);
  push(tail_copy.data(), tail_copy.data(), tail_copy.size(), 0, tail.data());
  push(text.data(), text.data(), text.size(), 0, &text);

  while (!segs_.empty()) {
    Segment& s = segs_.back();
    if (s.pos == s.end) {
      pop_top();
      continue;
    }
    const char* base = s.data + s.pos;
    const size_t n = s.end - s.pos;
    const bool nul = s.nul < s.end;
    size_t k = find_word(base, s.nul - s.pos, kWord);
    if (k == std::string_view::npos && !nul) {
      // A directive may begin in the last letters of this segment and go on below.
      for (size_t i = n >= kWord.size() ? n - kWord.size() + 1 : 0; i < n; ++i) {
        if (base[i] == 'i' && crossing_match(s.pos + i)) {
          k = i;
          break;
        }
      }
    }
    if (k == std::string_view::npos) {
      if (nul) {
        emit_everything();
        return;
      }
      emit(segs_.size() - 1, s.pos, n);
      s.pos = s.end;
      remaining_ -= n;
      pop_top();
      continue;
    }
    emit(segs_.size() - 1, s.pos, k);
    s.pos += k;
    remaining_ -= k;
    handle_directive();
  }
}

}  // namespace

void expand_includes(std::string& text, std::string_view tail, IncludeProvider& provider,
                     size_t size_limit, ExpandedText& result) {
  Expander expander(provider, size_limit, result);
  expander.run(text, tail);
}

}  // namespace zok
