// The consumer program in C++17.
#include "consumer.h"

int main() {
    RunConsumer("C++", __cplusplus);
    return 0;
}
