// Counts calls of the global operator new in a test program, so tests can
// show that containers and pipelines allocate only while they grow. The
// replacement operators are defined once, in alloc_counter.cpp beside this
// header, which the render, geometry and app test programs link.
#ifndef TUK_TEST_ALLOC_COUNTER_H
#define TUK_TEST_ALLOC_COUNTER_H

#include <cstddef>

namespace tuk_test
{
    // Number of allocations made by this thread since the program started.
    std::size_t allocation_count();
    // Bytes requested by those allocations (freed ones included).
    std::size_t allocated_byte_count();

    // Makes the throwing operator new (and new[]) of this thread throw
    // std::bad_alloc, without allocating, at its n-th call from now (1: the
    // next one); 0 cancels. For tests of what a failed allocation leaves.
    void fail_allocation(std::size_t n);

    // Allocations made by this thread between construction and count().
    class allocation_scope
    {
    public:
        allocation_scope() : start(allocation_count()), start_bytes(allocated_byte_count()) {}
        std::size_t count() const { return allocation_count() - start; }
        std::size_t bytes() const { return allocated_byte_count() - start_bytes; }

    private:
        std::size_t start, start_bytes;
    };
}

#endif
