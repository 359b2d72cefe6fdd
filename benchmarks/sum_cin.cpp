// Sums integers piped in one per line with std::cin >>, its
// synchronisation with stdio off. The first line gives how many follow.
// Writes the sum and a line break.
#include <cstdint>
#include <iostream>

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    int64_t count = 0;
    std::cin >> count;
    int64_t sum = 0;
    for (int64_t i = 0; i < count; ++i) {
        int64_t value = 0;
        std::cin >> value;
        sum += value;
    }
    std::cout << (sum >= 0 ? "+" : "") << sum << "\r\n";
    return 0;
}
