// Makes one sanitizer report of the kind named by its argument and says so
// if it is still running afterwards. A sanitized build must stop at the
// first report, so that no test can pass over one; check_sanitizers.cmake
// runs this for each kind.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
    const char *kind = argc > 1 ? argv[1] : "";
    if (std::strcmp(kind, "undefined") == 0) {
        volatile int largest = INT_MAX;
        const int sum = largest + 1; // signed overflow
        std::printf("still running after %d\n", sum);
    } else if (std::strcmp(kind, "address") == 0) {
        char *block = static_cast<char *>(std::malloc(4));
        volatile int past = 4;
        block[past] = 1; // one byte past the block
        std::printf("still running\n");
        std::free(block);
    } else if (std::strcmp(kind, "leak") == 0) {
        void *volatile lost = std::malloc(32);
        lost = nullptr; // reported when the process ends
        std::printf("still running\n");
    } else {
        std::printf("usage: sanitizer_probe undefined|address|leak\n");
        return 2;
    }
    return 0;
}
