// Entry point of the executable.
#include "app/startup.h"

int main(int argc, char** argv) { return TekavoMain(argc, argv); }
