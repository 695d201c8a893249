// Extend modes of the paints: what a gradient shows beyond its ends and an
// image beyond its edges.
#ifndef TUK_PAINT_EXTEND_H
#define TUK_PAINT_EXTEND_H

namespace tuk
{
    /// What a paint shows outside its own extent.
    enum class extend_mode
    {
        pad,     ///< the nearest end (gradient) or edge pixel (image) continues outward
        repeat,  ///< the paint repeats with its period
        reflect, ///< the paint repeats mirrored every other period
        none     ///< transparent outside (images only; a gradient treats it as pad)
    };
}

#endif
