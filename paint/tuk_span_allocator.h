/// \file
/// The span allocator: the colour array that a span generator fills for one
/// span before the renderer blends it. It only grows: once it has held the
/// longest span of a picture, drawing allocates nothing more.
#ifndef TUK_SPAN_ALLOCATOR_H
#define TUK_SPAN_ALLOCATOR_H

#include "tuk_pod_array.h"

namespace tuk
{
    /// Hands out one array of ColorT per span; the memory only grows and is reused.
    template <class ColorT> class span_allocator
    {
    public:
        /// The colour of one pixel.
        using color_type = ColorT;

        /// An array of at least span_len colours, valid until the next call. It
        /// grows in steps of 256 so that slowly lengthening spans do not
        /// allocate each time.
        color_type* allocate(unsigned span_len)
        {
            if(span_len > m_span.capacity()) m_span.capacity(((span_len + 255) >> 8) << 8, 0);
            return m_span.data();
        }

        /// Colours available without allocating.
        unsigned capacity() const { return m_span.capacity(); }

    private:
        pod_array<color_type> m_span;
    };
}

#endif
