#include "source/comment_pass.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/memory_hint.hpp"
#include "source/byte_scan.hpp"

namespace zok {

namespace {

class CommentPass {
 public:
  CommentPass(const PieceList& pieces, CommentTrace* trace) : pieces_(pieces), trace_(trace) {}

  // Runs the pass; counts the bytes it keeps, and appends them to out when Write;
  // fills the trace when Trace.
  template <bool Write, bool Trace = false>
  size_t run(std::string* out);

 private:
  // A place in the text: piece index, offset in the piece, and position from the
  // text's start. piece == pieces_.size() is the end.
  struct Pos {
    size_t piece = 0;
    size_t off = 0;
    size_t global = 0;
  };

  unsigned char byte(const Pos& p) const {
    return p.piece < pieces_.size() ? static_cast<unsigned char>(pieces_[p.piece].data[p.off])
                                    : 0;
  }
  void advance(Pos& p) const {
    if (p.piece >= pieces_.size()) return;
    ++p.global;
    if (++p.off == pieces_[p.piece].size) {
      ++p.piece;
      p.off = 0;
    }
  }

  // Whether the line whose CR is at p goes on in the next one (past the CR and the
  // byte after it, blanks and tabs, then "_"): then p moves past the "_", joining the
  // two lines.
  bool joins_next_line(Pos& p) const {
    Pos q = p;
    advance(q);
    advance(q);
    while (byte(q) == ' ' || byte(q) == '\t') advance(q);
    if (byte(q) != '_') return false;
    advance(q);
    p = q;
    return true;
  }
  // Moves p to the first CR at or after it before the next NUL (true), or else to that
  // NUL or the end (false).
  bool find_cr(Pos& p) const;
  // Moves p to the first "*/" at or after it before the next NUL (true), or else to
  // that NUL or the end (false).
  bool find_close(Pos& p) const;

  // Keeps n bytes that stand at `stream` in the pieces.
  template <bool Write, bool Trace>
  void keep(std::string* out, size_t& w, const char* bytes, size_t n, size_t stream) {
    if constexpr (Trace) {
      if (n == 0) return;
      if (stream != trace_end_) trace_->kept.push_back({static_cast<uint32_t>(w + 1), stream});
      trace_end_ = stream + n;
    }
    if constexpr (Write) out->append(bytes, n);
    w += n;
  }
  // Notes the ";" comment from p up to (not including) end, which stood at prepared
  // position pos, with its first bytes.
  void note_semicolon(uint32_t pos, Pos p, const Pos& end) const {
    std::string& excerpts = trace_->excerpts;
    const size_t from = excerpts.size();
    const size_t stream = p.global;
    size_t left = std::min(end.global - p.global, CommentTrace::kCommentExcerpt);
    // Piece by piece: a comment may run on past the end of an included file.
    while (left > 0 && p.piece < pieces_.size()) {
      const size_t n = std::min(left, pieces_[p.piece].size - p.off);
      excerpts.append(pieces_[p.piece].data + p.off, n);
      left -= n;
      ++p.piece;
      p.off = 0;
    }
    trace_->semicolons.push_back({pos, static_cast<uint32_t>(from), stream,
                                  static_cast<uint32_t>(excerpts.size() - from)});
  }

  const PieceList& pieces_;
  CommentTrace* trace_;
  size_t trace_end_ = SIZE_MAX;  // where the last kept run ended in the pieces
};

bool CommentPass::find_cr(Pos& p) const {
  while (p.piece < pieces_.size()) {
    const char* d = pieces_[p.piece].data;
    const size_t n = pieces_[p.piece].size;
    size_t k = find_first_of<'\r', '\0'>(d, p.off, n);
    p.global += k - p.off;
    p.off = k;
    if (k < n) return d[k] == '\r';
    ++p.piece;
    p.off = 0;
  }
  return false;
}

bool CommentPass::find_close(Pos& p) const {
  for (;;) {
    unsigned char b = byte(p);
    if (b == 0) return false;
    if (b == '*') {
      Pos next = p;
      advance(next);
      if (byte(next) == '/') return true;
      p = next;
      continue;
    }
    // Skip quickly to the next '*' or NUL inside the piece.
    const char* d = pieces_[p.piece].data;
    const size_t n = pieces_[p.piece].size;
    size_t k = find_first_of<'*', '\0'>(d, p.off + 1, n);
    p.global += k - p.off;
    p.off = k;
    if (k == n) {
      ++p.piece;
      p.off = 0;
    }
  }
}

template <bool Write, bool Trace>
size_t CommentPass::run(std::string* out) {
  size_t w = 0;
  Pos cur;
  // Where a failed search for a CR (after ";") or for "*/" (after "/*") ended: a later
  // search from before that NUL fails too, so it is not repeated.
  size_t no_cr_before = 0;
  size_t no_close_before = 0;
  while (cur.piece < pieces_.size()) {
    const char* d = pieces_[cur.piece].data;
    const size_t n = pieces_[cur.piece].size;
    // The bytes at which the pass has something to decide.
    size_t k = find_first_of<';', '/', '\r', '\0'>(d, cur.off, n);
    keep<Write, Trace>(out, w, d + cur.off, k - cur.off, cur.global);
    cur.global += k - cur.off;
    cur.off = k;
    if (k == n) {
      ++cur.piece;
      cur.off = 0;
      continue;
    }
    switch (d[k]) {
      case '\0':
        // The pass ends here; the rest of the text stays as it is.
        keep<Write, Trace>(out, w, d + k, n - k, cur.global);
        for (size_t i = cur.piece + 1, at = cur.global + (n - k); i < pieces_.size(); ++i) {
          keep<Write, Trace>(out, w, pieces_[i].data, pieces_[i].size, at);
          at += pieces_[i].size;
        }
        return w;
      case ';': {
        if (cur.global >= no_cr_before) {
          Pos end = cur;
          if (find_cr(end)) {
            if constexpr (Trace) {
              const char before = out->back();
              if (before != ' ' && before != '\t' && before != '\n' && before != '\r' &&
                  before != '\0') {
                note_semicolon(static_cast<uint32_t>(w + 1), cur, end);
              }
            }
            cur = end;
            continue;
          }
          no_cr_before = end.global;
        }
        break;
      }
      case '/': {
        Pos star = cur;
        advance(star);
        if (byte(star) != '*') break;
        if (cur.global >= no_close_before) {
          Pos close = star;
          advance(close);
          if (find_close(close)) {
            advance(close);
            advance(close);
            cur = close;
            continue;
          }
          no_close_before = close.global;
        }
        break;
      }
      case '\r':
        if (joins_next_line(cur)) continue;
        break;
    }
    // The byte stays.
    keep<Write, Trace>(out, w, d + k, 1, cur.global);
    advance(cur);
  }
  return w;
}

}  // namespace

std::string strip_comments(const PieceList& pieces, CommentTrace* trace) {
  CommentPass pass(pieces, trace);
  size_t most = 1;
  for (const TextPiece& piece : pieces) most += piece.size;
  // Filled by appending into room for every byte: the block is written once, never
  // cleared first, and never moved. The room that comments leave unwritten is never
  // touched, so it takes no memory.
  std::string text;
  text.reserve(most);
  advise_huge_pages(text.data(), most);
  text.push_back('\0');
  if (trace != nullptr) {
    // Room for a run of kept bytes every 16 bytes of text, taken at once (a comment, a
    // joined line or a piece starts one; a long quest has a run for each comment): it
    // is only touched as it fills, in huge pages where the system has them, and grows
    // for a text of more.
    trace->kept.reserve(most / 16 + pieces.size() + 1);
    advise_huge_pages(trace->kept.data(), trace->kept.capacity() * sizeof(CommentTrace::Kept));
    pass.run<true, true>(&text);
  } else {
    pass.run<true>(&text);
  }
  // The room that comments left over holds nothing: a huge page it shares with the
  // end of the text need not stay whole.
  release_unused_pages(text.data() + text.size() + 1, text.data() + text.capacity());
  return text;
}

}  // namespace zok
