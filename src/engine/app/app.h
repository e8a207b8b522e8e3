#pragma once

namespace pk::engine {
// The command line: build/parking [--headless] [--data-dir DIR] [--script FILE|-] [--record FILE]
// [--replay FILE] [--help] [--version]
int runApp(int argc, char** argv);
}
