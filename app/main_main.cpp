// Calcport's entry point.
#include "app/program.h"

int main(int argc, char** argv) { return calcport::app::RunProgram(argc, argv); }
