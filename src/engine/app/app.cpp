namespace pk::engine { int runApp(int, char**) { return 0; } }
