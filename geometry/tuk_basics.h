/// \file
/// Path commands and flags: the vocabulary every vertex source, vertex
/// generator and the rasterizer exchange. A command is an unsigned integer;
/// its low four bits are the kind, the high bits carry the end_poly flags.
#ifndef TUK_BASICS_H
#define TUK_BASICS_H

namespace tuk
{
    /// Half a turn in radians, the double nearest to the ratio of a circle's
    /// circumference to its diameter; the library's angles are radians.
    constexpr double pi = 3.14159265358979323846;

    /// Path commands: the kind of each vertex a vertex source hands out, in the low four bits.
    enum path_commands_e : unsigned
    {
        cmd_stop     = 0,    ///< end of the vertex stream; separator between paths
        cmd_move_to  = 1,    ///< starts a new sub-path at the vertex
        cmd_line_to  = 2,    ///< a straight segment to the vertex
        cmd_curve3   = 3,    ///< quadratic Bezier control or end point
        cmd_curve4   = 4,    ///< cubic Bezier control or end point
        cmd_end_poly = 0x0F, ///< end of a polygon; coordinates are meaningless
        cmd_mask     = 0x0F  ///< mask of the command kind
    };

    /// Flags carried in the high bits of cmd_end_poly: the orientation and whether the polygon is closed.
    enum path_flags_e : unsigned
    {
        flag_none             = 0,                 ///< no flag
        flag_ccw              = 0x10,              ///< positive signed area
        flag_cw               = 0x20,              ///< negative signed area
        flag_close            = 0x40,              ///< the polygon is closed: its last vertex joins its first
        flag_orientation_mask = flag_ccw | flag_cw ///< both orientation flags
    };

    // The predicates look at the full value, not only the low byte.
    /// True for cmd_stop, the end of a path.
    inline bool is_stop_cmd(unsigned c) { return c == cmd_stop; }
    /// True for cmd_move_to, the start of a sub-path.
    inline bool is_move_to_cmd(unsigned c) { return c == cmd_move_to; }
    /// True for a command that carries a vertex (1 to 14: move_to, line_to, the curve points).
    inline bool is_vertex_cmd(unsigned c) { return c - 1u <= 13u; }
    /// True for a curve's control or end point (cmd_curve3, cmd_curve4).
    inline bool is_curve_cmd(unsigned c) { return c == cmd_curve3 || c == cmd_curve4; }
    /// True for cmd_end_poly with any flags.
    inline bool is_end_poly_cmd(unsigned c) { return (c & cmd_mask) == cmd_end_poly; }
    /// True for cmd_end_poly with flag_close, whatever its orientation flags.
    inline bool is_close_cmd(unsigned c)
    {
        return (c & ~unsigned(flag_orientation_mask)) == (unsigned(cmd_end_poly) | unsigned(flag_close));
    }

    /// Replaces the orientation of an end_poly command; the close flag stays.
    inline unsigned set_orientation(unsigned c, unsigned orientation)
    {
        return (c & ~unsigned(flag_orientation_mask)) | orientation;
    }
}

#endif
