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

    // Allocations made by this thread between construction and count().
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
