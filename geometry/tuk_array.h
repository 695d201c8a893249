/// \file
/// pod_deque: the growable container of the vertex generators. Elements are
/// plain values stored in blocks of 2^S; a stored element never moves, and
/// clearing keeps every block, so a container that is refilled for every
/// sub-path allocates only while its largest content grows. The table of
/// block pointers doubles when full, so n elements cost n / 2^S block
/// allocations and about log2 of that many table copies.
#ifndef TUK_ARRAY_H
#define TUK_ARRAY_H

#include <cassert>
#include <new>
#include <type_traits>

namespace tuk
{
    /// A growable sequence of plain values in blocks of 2^S that never move; clearing keeps the memory.
    template <class T, unsigned S = 6> class pod_deque
    {
        static_assert(std::is_trivially_copyable<T>::value, "pod_deque copies its elements bit for bit");

    public:
        /// Block geometry: 2^S elements per block.
        enum block_scale_e : unsigned
        {
            block_shift = S,             ///< log2 of the elements per block
            block_size  = 1u << S,       ///< elements per block
            block_mask  = block_size - 1 ///< index of an element within its block
        };

        /// The element type.
        typedef T value_type;

        /// An empty container; it allocates at the first element.
        pod_deque() :
                element_count(0), block_count(0), block_table_size(0), blocks(nullptr),
                table_growth(block_size)
        {
        }

        /// Copies hold their own blocks; assignment reuses the target's memory.
        pod_deque(const pod_deque& other) : pod_deque() { copy_elements(other); }
        /// Copies other's elements into this container's own blocks.
        pod_deque& operator=(const pod_deque& other)
        {
            if(this != &other) copy_elements(other);
            return *this;
        }

        /// Frees every block.
        ~pod_deque()
        {
            for(unsigned i = 0; i < block_count; ++i) ::operator delete(static_cast<void*>(blocks[i]));
            delete[] blocks;
        }

        /// Elements stored.
        unsigned size() const { return element_count; }

        /// Element i, i < size().
        T& operator[](unsigned i)
        {
            assert(i < element_count);
            return blocks[i >> block_shift][i & block_mask];
        }
        /// Element i, i < size().
        const T& operator[](unsigned i) const
        {
            assert(i < element_count);
            return blocks[i >> block_shift][i & block_mask];
        }

        /// Appends v, allocating a block when the last one is full.
        void add(const T& v)
        {
            const unsigned nb = element_count >> block_shift;
            if(nb >= block_count) allocate_block(nb);
            new(blocks[nb] + (element_count & block_mask)) T(v);
            ++element_count;
        }

        /// Drops the last element, if any.
        void remove_last()
        {
            if(element_count) --element_count;
        }

        /// Replaces the last element by v (appends v to an empty container).
        void modify_last(const T& v)
        {
            remove_last();
            add(v);
        }

        /// Empties the container; the blocks are kept.
        void remove_all() { element_count = 0; }

        /// Capacity, for checks that memory is reused.
        unsigned blocks_allocated() const { return block_count; }
        /// Entries of the block-pointer table.
        unsigned table_capacity() const { return block_table_size; }

    protected:
        /// Adds block nb, nb == the number of blocks, growing the table when full.
        void allocate_block(unsigned nb)
        {
            assert(nb == block_count);
            if(nb >= block_table_size)
            {
                // The table doubles (by table_growth at least): growing it by
                // a fixed count would copy it once per 4096 elements, which
                // is quadratic in a long path's length.
                const unsigned growth = block_table_size > table_growth ? block_table_size : table_growth;
                T** new_table         = new T*[block_table_size + growth];
                for(unsigned i = 0; i < block_count; ++i) new_table[i] = blocks[i];
                delete[] blocks;
                blocks = new_table;
                block_table_size += growth;
            }
            // Raw storage: the elements are written by add() before they are read.
            blocks[nb] = static_cast<T*>(::operator new(sizeof(T) * block_size));
            ++block_count;
        }

    private:
        void copy_elements(const pod_deque& other)
        {
            remove_all();
            for(unsigned i = 0; i < other.element_count; ++i) add(other[i]);
        }

        unsigned element_count;    // elements stored
        unsigned block_count;      // blocks allocated, in index order
        unsigned block_table_size; // capacity of the block table, in entries
        T** blocks;                // the block table; owns it and every block
        unsigned table_growth;     // fewest entries added to the table when it is full
    };
}

#endif
