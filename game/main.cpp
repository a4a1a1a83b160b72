// Tesselon's entry point. The game itself is still being built; until it stands this says so.
#include <cstdio>

int main()
{
    std::puts("Tesselon: the framework and the puzzle model are being built; the game window comes later.");
    std::puts("Run ./tesselon.sh test to run what stands.");
    return 0;
}
