// zok_dos: a console player for text quests.
#include "driver/driver.hpp"

int main(int argc, char** argv) { return zok::run_program(argc, argv); }
