// Holds the precompiled headers that every test reuses; it runs no test of its own.
int main() { return 0; }
