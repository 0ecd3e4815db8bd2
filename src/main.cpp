#include "lib/run_app.h"

int main(int argc, char** argv) { lib::run_app({argv, argv + argc}); }
