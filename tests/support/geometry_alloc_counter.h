// Counts calls of the global operator new in the geometry test program, so
// tests can show that containers allocate only while they grow. The
// replacement operators are defined once, in tests/geometry/alloc_counter.cpp.
#ifndef TUK_TEST_GEOMETRY_ALLOC_COUNTER_H
#define TUK_TEST_GEOMETRY_ALLOC_COUNTER_H

#include <cstddef>

namespace tuk_test
{
    // Number of allocations made by this thread since the program started.
    std::size_t allocation_count();

    // Allocations made between construction and count().
    class allocation_scope
    {
    public:
        allocation_scope() : start(allocation_count()) {}
        std::size_t count() const { return allocation_count() - start; }

    private:
        std::size_t start;
    };
}

#endif
