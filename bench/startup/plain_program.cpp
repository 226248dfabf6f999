// The plain program the start-up benchmark compares with: a C++ program
// that reads its key script and writes one line, and nothing else.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    std::string keys;
    if (argc > 1) {
        std::ifstream in(argv[1]);
        keys.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::printf("%zu\n", keys.size());
    return 0;
}
