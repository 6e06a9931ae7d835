// The analysis and evaluation of a statement, and the substitution pass over a
// statement without #...$, reuse their tables: they allocate nothing. This file
// replaces the global operator new of the test program to count allocations.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "lang/front_end_test_support.hpp"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zok {
namespace {

TEST(Allocation, StatementsWithoutSubstitutionAllocateNothing) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "from the statement cache" : "analysed each time");
    testing::FrontEndBench fe;
    fe.set("gold", 5);
    fe.set_item("knife", 3);
    fe.set_text("name", "Bob");
    fe.load(
        "x = gold * 2 + 1\r\n"
        "if 2 knife and x > 3 then p many\r\n"
        "btn room, Go on\r\n"
        "p plain text ; note\r\n"
        "my var = (gold - 1) / 2 & goto room\r\n"
        "if name = \"bob\" or not knife then x = rnd6 + time\r\n"
        ":label\r\n");
    // Cached, the first run writes down the analyses and the steps of the expressions.
    if (cached) fe.cache.designate(fe.text, fe.length);
    const Statement& a = fe.st;
    int statements = 0;
    auto run = [&] {
      fe.pos = 1;
      while (fe.pos < fe.length) {
        ASSERT_FALSE(fe.substitute());
        fe.analyse();
        ++statements;
        if (a.record_count > 0 &&
            (a.records[0].kind == RecordKind::Let ||
             (a.records[0].kind == RecordKind::Keyword && a.records[0].keyword == KwIf))) {
          uint32_t index = 1;
          fe.evaluate(index);
          ASSERT_EQ(fe.evaluator.last_status(), EvalStatus::Ok);
        }
      }
    };
    run();  // the first run may create the quoted literal
    statements = 0;
    const long before = g_allocations.load();
    run();
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_GE(statements, 8);
  }
}

}  // namespace
}  // namespace zok
