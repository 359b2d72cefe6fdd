// The consumer program in C++17. It names its language through a
// std::string, so that it needs the C++ runtime as most C++ programs do,
// unless the toolchain has no C++ library (clang-cl with no Windows SDK).
#if __has_include(<string>)
#include <string>
#define CONSUMER_HAS_CXX_LIBRARY 1
#endif

#include "consumer.h"

int main() {
#ifdef CONSUMER_HAS_CXX_LIBRARY
    const std::string language = std::string("C") + "++";
    RunConsumer(language.c_str(), __cplusplus);
#else
    RunConsumer("C++", __cplusplus);
#endif
    return 0;
}
