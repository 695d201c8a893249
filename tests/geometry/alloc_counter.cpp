// Replacement global allocation functions that count every allocation of
// the current thread (GoogleTest's own threads, if any, do not disturb the
// count of the test body).
#include "geometry_alloc_counter.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local std::size_t allocations = 0;

    void* counted_allocate(std::size_t size)
    {
        ++allocations;
        if(size == 0) size = 1;
        if(void* p = std::malloc(size)) return p;
        throw std::bad_alloc();
    }
}

std::size_t tuk_test::allocation_count() { return allocations; }

void* operator new(std::size_t size) { return counted_allocate(size); }
void* operator new[](std::size_t size) { return counted_allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
