/// \file
/// The names of pixel layouts that travel with a buffer: the shell's frame
/// buffer and image slots and the PNG component say by these which bytes a
/// row_ptr_cache holds. The pixel format classes (pixfmt_bgr24,
/// pixfmt_rgba32, ...) are the matching types that draw into them.
#ifndef TUK_PIX_FORMAT_H
#define TUK_PIX_FORMAT_H

namespace tuk
{
    /// Pixel format of the frame buffer and of the image slots. The values are
    /// fixed: the platform layer chooses its display conversion by them. Other
    /// values are stored like these but have no display conversion.
    enum pix_format_e
    {
        pf_rgb555 = 4,  ///< one 16-bit word, 5-5-5 (bit 15 an alpha flag)
        pf_rgb565 = 5,  ///< one 16-bit word, 5-6-5
        pf_rgb24  = 10, ///< bytes R, G, B
        pf_bgr24  = 11, ///< bytes B, G, R
        pf_rgba32 = 12, ///< bytes R, G, B, A
        pf_argb32 = 13, ///< bytes A, R, G, B
        pf_abgr32 = 14, ///< bytes A, B, G, R
        pf_bgra32 = 15  ///< bytes B, G, R, A
    };
}

#endif
