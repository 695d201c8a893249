/// \file
/// conv_adaptor_vcgen: turns a vertex generator (stroke, B-spline) into a
/// converter. It reads a vertex source, cuts its stream into sub-paths (at a
/// move_to, an end_poly or the end of the source), feeds each sub-path to
/// the generator and hands out the generator's output, sub-path after
/// sub-path. Converters chain: the source may be another converter.
///
/// A vertex with a non-finite coordinate (NaN, +-inf) cannot be placed, and
/// a generator would spread it: a stroke's outline point or a spline's
/// tridiagonal solve turns every point it touches into NaN, and the
/// rasterizer then drops the whole polygon. So the adaptor cuts the
/// sub-path there: the generator sees the finite pieces on either side as
/// open sub-paths of their own, and only the segments that touch the bad
/// vertex are lost. A closed sub-path that is cut keeps its closing segment
/// (when both its ends are finite) as the last segment of its last piece.
/// A generator whose arithmetic overflows on huge finite coordinates (the
/// spline's) names the largest magnitude it takes, as a static member
/// coordinate_limit; a vertex beyond it is cut like a non-finite one.
///
/// Usage: conv_adaptor_vcgen<path_storage, vcgen_stroke> stroke(path);
///        stroke.vertex_generator().width(2.0); then rewind(0) / vertex().
#ifndef TUK_CONV_ADAPTOR_VCGEN_H
#define TUK_CONV_ADAPTOR_VCGEN_H

#include "tuk_basics.h"

#include <cmath>
#include <limits>

namespace tuk
{
    namespace detail
    {
        // The largest coordinate magnitude a generator takes: its
        // coordinate_limit where it has one, every finite value otherwise.
        template <class Generator, class = void> struct generator_coordinate_limit
        {
            static constexpr double value = std::numeric_limits<double>::max();
        };
        template <class Generator>
        struct generator_coordinate_limit<Generator, decltype(void(Generator::coordinate_limit))>
        {
            static constexpr double value = Generator::coordinate_limit;
        };
    }

    /// Markers type without behaviour: an empty vertex source.
    struct null_markers
    {
        /// Does nothing.
        void remove_all() {}
        /// Does nothing.
        void add_vertex(double, double, unsigned) {}
        /// Does nothing.
        void rewind(unsigned) {}
        /// Always cmd_stop.
        unsigned vertex(double*, double*) { return cmd_stop; }
    };

    /// Feeds each sub-path of a vertex source into a vertex generator (stroker, spline) and hands out what it generates; coordinates pass unchanged.
    template <class Source, class Generator, class Markers = null_markers> class conv_adaptor_vcgen
    {
    public:
        /// Reads from m_source, which must outlive the adaptor.
        explicit conv_adaptor_vcgen(Source& m_source) :
                source(&m_source), status(initial), last_cmd(cmd_stop), start_x(0.0), start_y(0.0),
                sub_path_cut(false), resume_after_cut(false)
        {
        }

        /// The generator, to set its parameters (width, step, ...).
        Generator& vertex_generator() { return m_vertex_generator; }
        /// The generator.
        const Generator& vertex_generator() const { return m_vertex_generator; }
        /// The markers receiver.
        Markers& markers() { return m_markers; }

        /// Rewinds the whole chain below; the generator is refilled on the
        /// first vertex() call.
        void rewind(unsigned path_id)
        {
            source->rewind(path_id);
            status = initial;
        }

        /// The next generated vertex and its command; cmd_stop at the end of the source.
        [[gnu::always_inline]] inline unsigned vertex(double* x, double* y)
        {
            // The common call, the next vertex of the generator, first,
            // inline in every caller (a converter read by two others would
            // otherwise be called).
            if(status == emitting)
            {
                const unsigned cmd = m_vertex_generator.vertex(x, y);
                if(!is_stop_cmd(cmd)) return cmd;
                status = collecting; // on to the next sub-path
            }
            return next_sub_path(x, y);
        }

    private:
        // vertex() past the end of a sub-path: the state machine.
        unsigned next_sub_path(double* x, double* y)
        {
            for(;;)
            {
                switch(status)
                {
                    case initial:
                        last_cmd         = source->vertex(&start_x, &start_y);
                        resume_after_cut = false;
                        status           = collecting;
                        break;

                    case collecting:
                        if(is_stop_cmd(last_cmd)) return cmd_stop;
                        collect_sub_path(x, y);
                        m_vertex_generator.rewind(0);
                        status = emitting;
                        break;

                    case emitting:
                    {
                        const unsigned cmd = m_vertex_generator.vertex(x, y);
                        if(!is_stop_cmd(cmd)) return cmd;
                        status = collecting; // on to the next sub-path
                        break;
                    }
                }
            }
        }

        enum status_e
        {
            initial    = 0, // read the first vertex of the path
            collecting = 1, // fill the generator with the next sub-path
            emitting   = 2  // hand out the generator's output
        };

        // False for NaN and infinities, and for what the generator cannot take.
        static bool is_finite_point(double x, double y)
        {
            const double limit = detail::generator_coordinate_limit<Generator>::value;
            return std::fabs(x) <= limit && std::fabs(y) <= limit;
        }

        // Feeds one sub-path, starting at the stored start point, or, after
        // a cut, the next piece of the same sub-path; the caller's x, y
        // serve as scratch.
        void collect_sub_path(double* x, double* y)
        {
            m_vertex_generator.remove_all();
            if(resume_after_cut || !is_finite_point(start_x, start_y))
            {
                sub_path_cut     = true;
                resume_after_cut = false;
                if(!open_piece(x, y)) return;
            }
            else
            {
                sub_path_cut = false;
                m_vertex_generator.add_vertex(start_x, start_y, cmd_move_to);
            }
            for(;;)
            {
                const unsigned cmd = source->vertex(x, y);
                if(is_vertex_cmd(cmd))
                {
                    last_cmd = cmd;
                    if(is_move_to_cmd(cmd))
                    {
                        // Opens the next sub-path; not given to the generator now.
                        start_x = *x;
                        start_y = *y;
                        return;
                    }
                    if(!is_finite_point(*x, *y))
                    {
                        // The piece so far goes out first.
                        sub_path_cut     = true;
                        resume_after_cut = true;
                        return;
                    }
                    m_vertex_generator.add_vertex(*x, *y, cmd);
                }
                else if(is_stop_cmd(cmd))
                {
                    last_cmd = cmd_stop;
                    return;
                }
                else if(is_end_poly_cmd(cmd))
                {
                    // The generator takes the close flag from it; last_cmd keeps
                    // the last vertex command, so collection resumes from the
                    // same start point.
                    if(sub_path_cut && (cmd & flag_close))
                        end_cut_loop(*x, *y, cmd);
                    else
                        m_vertex_generator.add_vertex(*x, *y, cmd);
                    return;
                }
                // Any other value is skipped.
            }
        }

        // A cut loop is a polyline: its last piece runs on to the start
        // point unless that point is bad, and it ends open.
        void end_cut_loop(double x, double y, unsigned cmd)
        {
            if(is_finite_point(start_x, start_y))
                m_vertex_generator.add_vertex(start_x, start_y, cmd_line_to);
            m_vertex_generator.add_vertex(x, y, cmd & ~unsigned(flag_close));
        }

        // After a cut, or from a bad start point: skips non-finite vertices
        // and gives the generator the first finite one as its move_to.
        // False when the sub-path ends first: the piece is empty, and the
        // loop's closing segment, if any, touches a bad vertex.
        bool open_piece(double* x, double* y)
        {
            for(;;)
            {
                const unsigned cmd = source->vertex(x, y);
                if(is_vertex_cmd(cmd))
                {
                    last_cmd = cmd;
                    if(is_move_to_cmd(cmd))
                    {
                        start_x = *x;
                        start_y = *y;
                        return false;
                    }
                    if(!is_finite_point(*x, *y)) continue;
                    m_vertex_generator.add_vertex(*x, *y, cmd_move_to);
                    return true;
                }
                if(is_stop_cmd(cmd))
                {
                    last_cmd = cmd_stop;
                    return false;
                }
                if(is_end_poly_cmd(cmd)) return false;
            }
        }

        Source* source;               // the input; not owned, must outlive the converter
        Generator m_vertex_generator; // owned generator
        Markers m_markers;            // owned markers; receives nothing (null_markers has no behaviour)
        status_e status;
        unsigned last_cmd; // last vertex command read, or cmd_stop once exhausted
        double start_x;    // move_to point that opens the next sub-path
        double start_y;
        bool sub_path_cut;     // the current sub-path met a non-finite vertex
        bool resume_after_cut; // the next collection continues the cut sub-path
    };
}

#endif
