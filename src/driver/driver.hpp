#pragma once
// The program's entry: long options, the DOS command line, start-up and the game loop.

namespace zok {

// Runs the whole program and returns its exit status.
int run_program(int argc, char** argv);

}  // namespace zok
