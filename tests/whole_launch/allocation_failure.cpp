// Linked into a copy of the launcher for the tests of a failure that is no exit code: one
// allocation, chosen by the test through TAMRIX_FAIL_ALLOCATION, throws std::bad_alloc as it
// would when memory runs out; every other allocation is served as usual.
//   "worker"       the first allocation made on a thread other than the program's first one
//   "main:BYTES"   the first allocation of at least BYTES bytes on the program's first thread
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

enum class Target { none, worker, main };

// Zero-initialised, so that it holds before any constructor of the program has run.
struct Plan {
    bool read;
    Target target;
    unsigned long long bytes;
    DWORD firstThread;
};
Plan plan;
std::atomic<bool> spent{false};

// The first allocation comes from the start-up code, on the program's first thread, before any
// other thread exists; reading the plan there needs no lock.
void readPlan() {
    plan.read = true;
    plan.firstThread = GetCurrentThreadId();
    char value[64] = {};
    const DWORD n = GetEnvironmentVariableA("TAMRIX_FAIL_ALLOCATION", value, sizeof value);
    if (n == 0 || n >= sizeof value) return;
    if (std::strcmp(value, "worker") == 0) plan.target = Target::worker;
    if (std::strncmp(value, "main:", 5) == 0) {
        plan.target = Target::main;
        plan.bytes = std::strtoull(value + 5, nullptr, 10);
    }
}

bool failThisOne(std::size_t size) {
    if (!plan.read) readPlan();
    if (plan.target == Target::none || spent.load()) return false;
    const bool onFirstThread = GetCurrentThreadId() == plan.firstThread;
    const bool chosen = plan.target == Target::worker ? !onFirstThread : onFirstThread && size >= plan.bytes;
    return chosen && !spent.exchange(true);
}

}  // namespace

// The library's other forms of new (arrays, no-throw) come here; its delete frees.
void* operator new(std::size_t size) {
    if (failThisOne(size)) throw std::bad_alloc();
    for (;;) {
        if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}
