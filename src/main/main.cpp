#include <cstdio>

int main(int, char**) {
    std::printf("Corvane %s\n", CORVANE_VERSION);
    return 0;
}
