/*
 * Passes the command line to RunTarvo and returns its exit code.
 */
#include "main/uAppBootstrap.h"

int main(int argc, char **argv) { return RunTarvo(argc, argv); }
