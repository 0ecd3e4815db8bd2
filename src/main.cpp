/*
 * Passes every command-line argument, program name included, to the start-up routine.
 */
#include "startup/run_app.h"

int main(int argc, char** argv) { startup::run_app({argv, argv + argc}); }
