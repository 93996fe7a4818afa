// Calcport's entry point.
#include "program/program.h"

int main(int argc, char** argv) { return calcport::program::RunProgram(argc, argv); }
