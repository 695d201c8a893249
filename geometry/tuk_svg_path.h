/// \file
/// parse_svg_path: reads SVG path data (the "d" attribute of SVG 1.1 and 2:
/// M m L l H h V v C c S s Q q T t A a Z z, implicit repeats, implicit
/// line_to after a move_to, compact numbers such as "1.5.5" or "-1-2", flags
/// without separators) into a path_storage. Curves are stored as curve
/// vertices (conv_curve flattens them); arcs go through path_storage::arc_to
/// after their radii are enlarged, as SVG asks, when too small to reach the
/// end point. Coordinates are the path data's own user units.
///
/// On an error the path keeps every segment before the one in error (as SVG
/// renders a path up to its first error), and the result says where the
/// error is and what was expected there. Numbers are read without the C
/// library's locale, and work is linear in the length of the string.
#ifndef TUK_SVG_PATH_H
#define TUK_SVG_PATH_H

#include "tuk_path_storage.h"

#include <cstddef>

namespace tuk
{
    /// What parse_svg_path found: true when the whole string parsed; otherwise where and why it stopped.
    struct svg_path_result
    {
        bool ok;             ///< the whole string parsed
        std::size_t offset;  ///< byte index of the first error; the string's length when ok
        const char* message; ///< one line naming what was expected at offset; "" when ok

        /// True when the whole string parsed.
        explicit operator bool() const { return ok; }
    };

    /// Appends the SVG path data d to out (a null or empty d is empty path data, which parses).
    /// Each sub-path starts with a move_to; Z ends it with end_poly(flag_close),
    /// and a command after Z starts a new sub-path at the closed one's first point.
    svg_path_result parse_svg_path(const char* d, path_storage& out);
}

#endif
