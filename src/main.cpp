/*
 * Passes the command line to run_program, whose result becomes the exit status.
 */
#include "app/program.h"

int main(int argc, char** argv) { return pricedesk::run_program(argc, argv); }
