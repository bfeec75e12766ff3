// Replaces the global allocation functions of the test program to count calls per thread;
// the plug-in library, loaded into this program, allocates through them too.
#include <cstdlib>
#include <new>

namespace {
thread_local long allocations = 0;
}

long threadAllocations() { return allocations; }

// AddressSanitizer keeps its own allocator and checks that new and delete pair up; its
// build counts nothing (the plain and ThreadSanitizer builds do).
#ifndef __SANITIZE_ADDRESS__

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
