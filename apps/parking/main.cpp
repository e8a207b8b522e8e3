/*
 * Passes the command line to runApp and exits with its result.
 */
#include "engine/app/app.h"

int main(int argc, char** argv) { return pk::engine::runApp(argc, argv); }
