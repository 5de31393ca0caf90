// Entry point: the whole run lives in runProgram, which a test shares.
#include "app/ProgramRun.h"

int main(int argc, char* argv[]) { return runProgram(argc, argv); }
