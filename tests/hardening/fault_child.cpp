// Commits the one fault its argument names, as code of this project would: "stack" writes past
// a stack array, "vector" reads a std::vector past its end, "overflow" overflows a signed int,
// "none" does nothing wrong. Prints "survived" and exits 0 when nothing stopped it.
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Through a pointer, so that only the stack protector sees the write land past the array.
__attribute__((noinline)) void fill(char* bytes, int count) {
    for (int i = 0; i < count; ++i) bytes[i] = 'x';
}

__attribute__((noinline)) int writePastStackArray(int count) {
    char buffer[16];
    fill(buffer, count);
    return buffer[0];
}

__attribute__((noinline)) int readPastVectorEnd(std::size_t index) {
    std::vector<int> values(4, 1);
    return values[index];
}

__attribute__((noinline)) int addSigned(int a, int b) { return a + b; }

}  // namespace

// Sizes and operands come from the command line, so that the compiler cannot see the faults.
int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const std::wstring fault = argv[1];
    const int n = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    int result = 0;
    if (fault == L"stack") {
        result = writePastStackArray(n);  // 64: over the guard word, the saved registers and the return address
    } else if (fault == L"vector") {
        result = readPastVectorEnd(static_cast<std::size_t>(n));  // 4: one past the end
    } else if (fault == L"overflow") {
        result = addSigned(0x7fffffff, n);  // 1: one past the largest int
    } else if (fault != L"none") {
        return 2;
    }
    std::printf("survived %d\n", result);
    std::fflush(stdout);
    return 0;
}
