// Writes the quests that bench/run.sh plays to measure the interpreter, each with
// CR LF line ends, into a folder:
//   loop.qst       a counting loop: an increment, an if and a goto, COUNT times
//   store.qst      100,000 variables made through substitution, then summed back
//   tokens.qst     a string of about 1 MB split by `tokens`
//   locations.qst  10,000 locations and 1,000,000 jumps across them
// and expected.txt: for each quest (by name, a tab) the line it prints at its end.
// Usage: zok_quest_gen FOLDER [COUNT]   (COUNT: the loop's count, 10,000,000 by default)

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "zok_quest_gen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

std::string lines(std::initializer_list<std::string> all) {
  std::string text;
  for (const std::string& line : all) text += line + "\r\n";
  return text;
}

std::string loop_quest(long count) {
  return lines({"n = 0", ":loop", "n = n + 1",
                "if n < " + std::to_string(count) + " then goto loop", "pln done #n$", "end"});
}

std::string store_quest(int variables) {
  const std::string n = std::to_string(variables);
  return lines({"i = 0", ":make", "i = i + 1", "v#i$ = i", "if i < " + n + " then goto make",
                "i = 0", "s = 0", ":sum", "i = i + 1", "s = s + v#i$",
                "if i < " + n + " then goto sum", "pln made #i$ sum #s$", "end"});
}

// Words, commas and full stops (all of them token delimiters by default) in one
// quoted literal of about `bytes` bytes.
std::string tokens_quest(size_t bytes, std::string& expected) {
  static const char* const words[] = {"lantern", "harbour", "old",  "wind",  "night", "fire",
                                      "boat",    "keeper",  "wave", "key",   "door",  "road"};
  std::string literal;
  literal.reserve(bytes + 16);
  unsigned state = 1;
  long count = 0;
  const char* last = "";
  while (literal.size() < bytes) {
    state = state * 1103515245u + 12345u;
    last = words[(state >> 16) % 12];
    literal += last;
    ++count;
    const unsigned sep = (state >> 8) % 10;
    literal += sep == 0 ? ", " : sep == 1 ? ". " : " ";
  }
  expected = "tokens " + std::to_string(count) + ", last " + last;
  return lines({"s = \"" + literal + "\"", "tokens s",
                "pln tokens #tokens_num$, last #%token#tokens_num$$", "end"});
}

// Location k does its step and jumps to location (7919 k + 13) mod count; the run
// ends after `jumps` steps.
std::string locations_quest(int count, long jumps) {
  std::string text = lines({"n = 0", "goto loc0"});
  for (int k = 0; k < count; ++k) {
    const long next = (7919L * k + 13) % count;
    text += lines({":loc" + std::to_string(k), "n = n + 1",
                   "if n >= " + std::to_string(jumps) + " then goto done",
                   "goto loc" + std::to_string(next)});
  }
  text += lines({":done", "pln done #n$", "end"});
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zok_quest_gen FOLDER [COUNT]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const long count = argc > 2 ? std::atol(argv[2]) : 10000000L;
  std::string tokens_expected;
  const std::string tokens = tokens_quest(1 << 20, tokens_expected);
  // What each quest prints at its end when the interpreter got it right.
  const std::string expected = "loop\tdone " + std::to_string(count) + "\n" +
                               "store\tmade 100000 sum 5000050000\n" + "tokens\t" +
                               tokens_expected + "\n" + "locations\tdone 1000000\n";
  const bool ok = write(dir + "/loop.qst", loop_quest(count)) &&
                  write(dir + "/store.qst", store_quest(100000)) &&
                  write(dir + "/tokens.qst", tokens) &&
                  write(dir + "/locations.qst", locations_quest(10000, 1000000)) &&
                  write(dir + "/expected.txt", expected);
  return ok ? 0 : 1;
}
