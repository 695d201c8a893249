/// \file
/// The rendering buffer: a view of pixel memory owned by someone else, as a
/// table of row pointers. Row y starts at row(y); a negative stride makes the
/// rows run bottom-up in memory, so that row 0 is the last row of the block
/// (the window buffer uses this to let y grow upwards on screen).
#ifndef TUK_RENDERING_BUFFER_H
#define TUK_RENDERING_BUFFER_H

#include <cstddef>
#include <cstring>

namespace tuk
{
    /// A view of pixel memory owned by the caller, as a table of row pointers (T: the element type, usually unsigned char).
    template <class T> class row_ptr_cache
    {
    public:
        /// A buffer attached to nothing: no rows.
        row_ptr_cache()                                = default;
        row_ptr_cache(const row_ptr_cache&)            = delete;
        row_ptr_cache& operator=(const row_ptr_cache&) = delete;
        /// Frees the row table; the pixels are the caller's.
        ~row_ptr_cache() { delete[] m_rows; }

        /// Attached at once: see attach().
        row_ptr_cache(T* buffer, unsigned width, unsigned height, int stride)
        {
            attach(buffer, width, height, stride);
        }

        /// Binds to memory and rebuilds the row table. The table only grows.
        void attach(T* buffer, unsigned width, unsigned height, int stride)
        {
            m_buffer = buffer;
            m_width  = width;
            m_height = height;
            m_stride = stride;
            if(height > m_rows_capacity)
            {
                delete[] m_rows;
                m_rows          = new T*[height];
                m_rows_capacity = height;
            }
            if(height == 0) return;

            T* p = buffer;
            if(stride < 0) p = buffer - std::ptrdiff_t(height - 1) * stride;
            for(unsigned y = 0; y < height; ++y)
            {
                m_rows[y] = p;
                p += stride;
            }
        }

        /// No bounds check: callers keep 0 <= y < height().
        T* row(unsigned y) const { return m_rows[y]; }

        /// The memory as given to attach().
        T* buffer() const { return m_buffer; }
        /// Pixels per row.
        unsigned width() const { return m_width; }
        /// Rows.
        unsigned height() const { return m_height; }
        /// Elements from the start of row y to row y + 1 in memory; negative: bottom-up.
        int stride() const { return m_stride; }

        /// Copies the common part, min(height) rows of min(|stride|) elements,
        /// from another buffer of the same pixel layout.
        void copy_from(const row_ptr_cache& src)
        {
            unsigned h = m_height < src.m_height ? m_height : src.m_height;
            std::size_t n =
                magnitude(m_stride) < magnitude(src.m_stride) ? magnitude(m_stride) : magnitude(src.m_stride);
            for(unsigned y = 0; y < h; ++y) { std::memcpy(row(y), src.row(y), n * sizeof(T)); }
        }

    private:
        static std::size_t magnitude(int v)
        {
            return v < 0 ? std::size_t(-static_cast<long long>(v)) : std::size_t(v);
        }

        T* m_buffer              = nullptr; // first element as passed to attach; not owned
        T** m_rows               = nullptr; // owned table, m_rows[y] is the start of row y
        unsigned m_width         = 0;       // pixels per row, interpreted by pixel formats
        unsigned m_height        = 0;
        int m_stride             = 0; // distance from row y to row y + 1; < 0: bottom-up
        unsigned m_rows_capacity = 0; // entries available in m_rows
    };
}

#endif
