/* The consumer program in C11. */
#include "consumer.h"

int main(void) {
    RunConsumer("C", __STDC_VERSION__);
    return 0;
}
