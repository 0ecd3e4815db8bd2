#include "lib/run_app.h"

int main() { lib::run_app(); }
