// Replacement global allocation functions that count every allocation of
// the current thread (GoogleTest's own threads, if any, and a shell's
// window thread do not disturb the count of the test body).
//
// The non-throwing array new is left out: the standard library's version
// calls the counted operator new[], and the platform test kits replace it
// with one that can be told to fail.
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local std::size_t allocations      = 0;
    thread_local std::size_t allocated_bytes  = 0;
    thread_local std::size_t calls_until_fail = 0; // 0: none is made to fail

    void* counted_allocate(std::size_t size)
    {
        if(calls_until_fail && --calls_until_fail == 0) throw std::bad_alloc();
        ++allocations;
        allocated_bytes += size;
        if(void* p = std::malloc(size ? size : 1)) return p;
        throw std::bad_alloc();
    }
}

std::size_t tuk_test::allocation_count() { return allocations; }
std::size_t tuk_test::allocated_byte_count() { return allocated_bytes; }
void tuk_test::fail_allocation(std::size_t n) { calls_until_fail = n; }

// GCC sees new[] and delete[] inlined into malloc and free and takes them for
// a mismatched pair; here they are the matching replacements.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) { return counted_allocate(size); }
void* operator new[](std::size_t size) { return counted_allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    allocated_bytes += size;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
