// The rendering buffer: a view of pixel memory owned by someone else, as a
// table of row pointers. Row y starts at row(y); a negative stride makes the
// rows run bottom-up in memory, so that row 0 is the last row of the block
// (the window buffer uses this to let y grow upwards on screen).
#ifndef TUK_RENDERING_BUFFER_H
#define TUK_RENDERING_BUFFER_H

#include <cstddef>
#include <cstring>

namespace tuk
{
    template <class T> class row_ptr_cache
    {
    public:
        row_ptr_cache()                                = default;
        row_ptr_cache(const row_ptr_cache&)            = delete;
        row_ptr_cache& operator=(const row_ptr_cache&) = delete;
        ~row_ptr_cache() { delete[] rows_; }

        row_ptr_cache(T* buffer, unsigned width, unsigned height, int stride)
        {
            attach(buffer, width, height, stride);
        }

        // Binds to memory and rebuilds the row table. The table only grows.
        void attach(T* buffer, unsigned width, unsigned height, int stride)
        {
            buffer_ = buffer;
            width_  = width;
            height_ = height;
            stride_ = stride;
            if(height > rows_capacity_)
            {
                delete[] rows_;
                rows_          = new T*[height];
                rows_capacity_ = height;
            }
            if(height == 0) return;

            T* p = buffer;
            if(stride < 0) p = buffer - std::ptrdiff_t(height - 1) * stride;
            for(unsigned y = 0; y < height; ++y)
            {
                rows_[y] = p;
                p += stride;
            }
        }

        // No bounds check: callers keep 0 <= y < height().
        T* row(unsigned y) const { return rows_[y]; }

        T* buffer() const { return buffer_; }
        unsigned width() const { return width_; }
        unsigned height() const { return height_; }
        int stride() const { return stride_; }

        // Copies the common part, min(height) rows of min(|stride|) elements,
        // from another buffer of the same pixel layout.
        void copy_from(const row_ptr_cache& src)
        {
            unsigned h = height_ < src.height_ ? height_ : src.height_;
            std::size_t n =
                magnitude(stride_) < magnitude(src.stride_) ? magnitude(stride_) : magnitude(src.stride_);
            for(unsigned y = 0; y < h; ++y) { std::memcpy(row(y), src.row(y), n * sizeof(T)); }
        }

    private:
        static std::size_t magnitude(int v) { return v < 0 ? std::size_t(-(long long)v) : std::size_t(v); }

        T* buffer_              = nullptr; // first element as passed to attach; not owned
        T** rows_               = nullptr; // owned table, rows_[y] is the start of row y
        unsigned width_         = 0;       // pixels per row, interpreted by pixel formats
        unsigned height_        = 0;
        int stride_             = 0; // distance from row y to row y + 1; < 0: bottom-up
        unsigned rows_capacity_ = 0; // entries available in rows_
    };
}

#endif
