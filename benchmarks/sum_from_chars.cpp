// Sums integers piped in one per line, reading large blocks with read(2)
// and converting with std::from_chars: about as fast as it gets. The first
// line gives how many follow. Writes the sum and a line break.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

char buffer[1 << 16];
std::size_t start;
std::size_t end;
bool finished;

// The next line, without its line break; false at end of input. A line
// is never longer than the buffer here, so one that runs past the end of
// what is buffered is moved to the front and completed.
bool NextLine(const char **first, const char **last) {
    for (;;) {
        const char *nl = static_cast<const char *>(memchr(buffer + start, '\n', end - start));
        if (nl != nullptr || (finished && start < end)) {
            *first = buffer + start;
            *last = nl != nullptr ? nl : buffer + end;
            start = nl != nullptr ? static_cast<std::size_t>(nl - buffer) + 1 : end;
            return true;
        }
        if (finished)
            return false;
        memmove(buffer, buffer + start, end - start);
        end -= start;
        start = 0;
        const ssize_t r = read(0, buffer + end, sizeof buffer - end);
        if (r <= 0)
            finished = true;
        else
            end += static_cast<std::size_t>(r);
    }
}

int64_t NextValue() {
    const char *first = nullptr;
    const char *last = nullptr;
    int64_t value = 0;
    if (NextLine(&first, &last)) {
        if (first != last && *first == '+')
            ++first;
        std::from_chars(first, last, value);
    }
    return value;
}

} // namespace

int main() {
    const int64_t count = NextValue();
    int64_t sum = 0;
    for (int64_t i = 0; i < count; ++i)
        sum += NextValue();
    std::printf("%+lld\r\n", static_cast<long long>(sum));
    return 0;
}
