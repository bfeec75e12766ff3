#include "tools/kelvoran/cleanup.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace kelvoran::tools {

namespace {
// Fixed storage: the signal handler may only touch memory that is already there.
constexpr int kSlots = 16;
constexpr size_t kPathSize = 4096;
char paths[kSlots][kPathSize];
volatile sig_atomic_t used[kSlots];

void removeAll(int signal) {
    for (int i = kSlots - 1; i >= 0; --i)
        if (used[i]) {
            if (unlink(paths[i]) != 0) rmdir(paths[i]);
            used[i] = 0;
        }
    // SA_RESETHAND has restored the default action: the process ends as the signal asks,
    // so a calling shell sees it was interrupted.
    raise(signal);
}

void installHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old = {};
        sigaction(s, nullptr, &old);
        if (old.sa_handler == SIG_IGN)
            continue;  // started with it ignored (nohup, a background job)
        struct sigaction act = {};
        act.sa_handler = removeAll;
        act.sa_flags = SA_RESETHAND;
        sigemptyset(&act.sa_mask);
        sigaction(s, &act, nullptr);
    }
}
}  // namespace

bool removeOnInterrupt(const std::string& path) {
    installHandlers();
    if (path.size() >= kPathSize) return false;
    // One past the latest in use, so files registered after their folder go before it.
    int next = 0;
    for (int i = 0; i < kSlots; ++i)
        if (used[i]) next = i + 1;
    if (next == kSlots) return false;
    std::memcpy(paths[next], path.c_str(), path.size() + 1);
    used[next] = 1;
    return true;
}

void forgetOnInterrupt(const std::string& path) {
    for (int i = 0; i < kSlots; ++i)
        if (used[i] && path == paths[i]) used[i] = 0;
}

}  // namespace kelvoran::tools
