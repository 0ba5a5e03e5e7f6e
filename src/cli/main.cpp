#include <cstdio>
int main() { std::puts("tavrino-cli"); return 0; }
