/// \file
/// conv_stroke: the converter that strokes every sub-path of its source
/// (vcgen_stroke through conv_adaptor_vcgen), with the stroke's settings on
/// the converter itself. Curves must be flattened first (conv_curve).
///
/// Its output is the adaptor's, vertex for vertex, with one addition: a
/// sub-path of zero length (a move_to and line_to vertices on the same
/// point, or a move_to and a closing end_poly), which the stroker leaves
/// out, is drawn with round caps as a disc and with square caps as a square
/// of the stroke's width centred on the point, its sides along the axes, as
/// SVG draws such sub-paths; butt caps draw nothing. Dashes of zero length
/// (conv_dash) are such sub-paths, so round caps make them dots.
///
/// Usage: conv_stroke<conv_curve<path_storage>> stroke(curve);
///        stroke.width(3.0); stroke.line_join(join_round);
#ifndef TUK_CONV_STROKE_H
#define TUK_CONV_STROKE_H

#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_vcgen_stroke.h"

#include <cmath>

namespace tuk
{
    /// vcgen_stroke plus the caps of zero-length sub-paths: the generator of conv_stroke.
    class vcgen_stroke_dots
    {
    public:
        /// Most points of a dot's outline: the round cap's angle step over a whole turn, bounded.
        enum limits_e : unsigned
        {
            max_dot_points = 8192 ///< points of one dot's outline at most
        };

        /// A generator around a default vcgen_stroke, with no sub-path.
        vcgen_stroke_dots();

        /// The stroker that draws every sub-path of some length.
        vcgen_stroke& stroke() { return m_stroke; }
        /// The stroker.
        const vcgen_stroke& stroke() const { return m_stroke; }

        /// --- vertex generator protocol
        void remove_all()
        {
            m_stroke.remove_all();
            vertex_count = 0;
            point_only   = true;
            closed       = false;
        }
        /// Takes one vertex of the sub-path (or its end_poly).
        void add_vertex(double x, double y, unsigned cmd)
        {
            m_stroke.add_vertex(x, y, cmd);
            if(is_move_to_cmd(cmd))
            {
                first_x      = x;
                first_y      = y;
                vertex_count = 1;
                point_only   = true;
            }
            else if(is_vertex_cmd(cmd))
            {
                if(vertex_count == 0)
                {
                    first_x = x;
                    first_y = y;
                }
                else if(!coincides(x, y))
                    point_only = false;
                ++vertex_count;
            }
            else if(is_end_poly_cmd(cmd))
                closed = (cmd & flag_close) != 0;
        }
        /// Starts emitting the outline (path_id is ignored).
        void rewind(unsigned path_id);
        /// The next outline point and its command; cmd_stop at the end.
        unsigned vertex(double* x, double* y)
        {
            if(!dot) return m_stroke.vertex(x, y);
            return dot_vertex(x, y);
        }

    private:
        bool coincides(double x, double y) const
        {
            const double dx = x - first_x, dy = y - first_y;
            return !(std::sqrt(dx * dx + dy * dy) > coincidence_epsilon);
        }
        unsigned dot_vertex(double* x, double* y);

        vcgen_stroke m_stroke;
        double first_x; // the sub-path's first vertex
        double first_y;
        unsigned vertex_count; // vertices of the sub-path so far
        bool point_only;       // every vertex so far coincides with the first
        bool closed;           // the sub-path ended with a closing end_poly
        bool dot;              // the sub-path is drawn as a dot
        unsigned dot_points;   // points of the dot's outline
        unsigned dot_index;    // next of them to hand out; dot_points: its end_poly
    };

    /// Strokes every sub-path of its source, with the stroke's settings on the converter.
    template <class Source>
    class conv_stroke : public conv_adaptor_vcgen<Source, vcgen_stroke_dots, null_markers>
    {
        typedef conv_adaptor_vcgen<Source, vcgen_stroke_dots, null_markers> base_type;
        vcgen_stroke& generator() { return base_type::vertex_generator().stroke(); }
        const vcgen_stroke& generator() const { return base_type::vertex_generator().stroke(); }

    public:
        /// Reads from input, which must outlive the converter.
        explicit conv_stroke(Source& input) : base_type(input) {}

        /// The full width of the stroke, in path units.
        void width(double w) { generator().width(w); }
        /// The full width of the stroke.
        double width() const { return generator().width(); }
        /// The outer join at each turn.
        void line_join(line_join_e lj) { generator().line_join(lj); }
        /// The outer join.
        line_join_e line_join() const { return generator().line_join(); }
        /// The cap at both ends of an open sub-path.
        void line_cap(line_cap_e lc) { generator().line_cap(lc); }
        /// The cap.
        line_cap_e line_cap() const { return generator().line_cap(); }
        /// The inner join at each turn.
        void inner_join(line_join_e ij) { generator().inner_join(ij); }
        /// The inner join.
        line_join_e inner_join() const { return generator().inner_join(); }
        /// Longest miter, in half widths.
        void miter_limit(double ml) { generator().miter_limit(ml); }
        /// The miter limit, in half widths.
        double miter_limit() const { return generator().miter_limit(); }
        /// The limit that cuts miters at joins sharper than the angle t (radians).
        void miter_limit_theta(double t) { generator().miter_limit_theta(t); }
        /// Longest inner miter, in half widths.
        void inner_miter_limit(double ml) { generator().inner_miter_limit(ml); }
        /// The inner miter limit, in half widths.
        double inner_miter_limit() const { return generator().inner_miter_limit(); }
        /// Device pixels per path unit, for the point density of round joins and caps.
        void approximation_scale(double as) { generator().approximation_scale(as); }
        /// Device pixels per path unit.
        double approximation_scale() const { return generator().approximation_scale(); }
        /// Length cut off the end of every sub-path before stroking, in path units.
        void shorten(double s) { generator().shorten(s); }
        /// Length cut off the end of every sub-path.
        double shorten() const { return generator().shorten(); }
    };
}

#endif
