/// \file
/// vcgen_dash: the vertex generator that cuts one sub-path (a polyline, open
/// or closed) into the dashes of a pattern, each dash an open sub-path of
/// its own (move_to, then line_to up to its end). Lengths are in the path's
/// units, measured along the path exactly (each dash ends at the point whose
/// distance along the path is the pattern's boundary, by interpolation on
/// the segment that holds it). conv_dash (tuk_conv_dash.h) is the converter
/// users take; a stroker after it draws the dashes.
///
/// The pattern is a list of (dash, gap) pairs repeated along the path from
/// dash_start. A closed sub-path is dashed over its closing segment too,
/// the pattern running on from the last vertex back to the first. A dash of
/// zero length gives a zero-length sub-path (a move_to and a line_to on one
/// point), which round or square caps draw as a dot, as SVG does. A pattern
/// whose lengths add up to zero (or to NaN) is ignored: the sub-path passes
/// whole. Negative and NaN lengths count as zero.
///
/// Work is bounded: one sub-path walks at most max_dash_entries entries of
/// the pattern (a dash or a gap each); a pattern so fine for its path that
/// it would need more leaves the rest of the sub-path as one dash.
#ifndef TUK_VCGEN_DASH_H
#define TUK_VCGEN_DASH_H

#include "tuk_basics.h"
#include "tuk_vertex_sequence.h"

namespace tuk
{
    /// The vertex generator that cuts one sub-path into the dashes of a repeating (dash, gap) pattern.
    class vcgen_dash
    {
    public:
        /// Bounds of the pattern and of the work per sub-path.
        enum limits_e : unsigned
        {
            max_dashes       = 32,      ///< lengths in a pattern (16 dash-gap pairs)
            max_dash_entries = 1u << 16 ///< pattern entries walked per sub-path at most
        };
        /// The input vertices with their segment lengths.
        typedef vertex_sequence<vertex_dist, 6> vertex_storage;

        /// A generator with no dashes (the path passes undashed) and no sub-path.
        vcgen_dash();

        /// --- the pattern; takes effect at the next rewind
        /// Removes every dash: the path then passes undashed.
        void remove_all_dashes();
        /// Appends a dash of length dash followed by a gap of length gap; pairs beyond max_dashes / 2 are dropped.
        void add_dash(double dash, double gap);
        /// Distance into the pattern at which the path starts (may be negative or beyond one period).
        void dash_start(double ds);
        /// Distance into the pattern at which the path starts.
        double dash_start() const { return start_offset; }
        /// Number of lengths in the pattern (two per add_dash).
        unsigned num_dashes() const { return dash_count; }

        /// --- vertex generator protocol
        void remove_all();
        /// Takes one vertex of the sub-path (or its end_poly, which may close it).
        void add_vertex(double x, double y, unsigned cmd);
        /// Starts handing out the dashes (path_id is ignored).
        void rewind(unsigned path_id);
        /// The next vertex of the dashes and its command; cmd_stop at the end.
        unsigned vertex(double* x, double* y);

    private:
        enum status_e
        {
            initial,    // vertices changed; prepare on the next call
            ready,      // prepared; decide what the sub-path gives
            solid,      // hand the sub-path out whole (no usable pattern)
            solid_end,  // a closed sub-path handed out whole: its end_poly
            dash_begin, // a dash starts at the current place: its move_to
            dash_run,   // inside a dash: the vertices it passes and its end
            gap_walk,   // inside a gap: walk to its end
            done        // stop until the next rewind
        };
        // The point at distance position along segment seg.
        void point_at(unsigned seg, double position, double* x, double* y) const;
        // On to the next entry of the pattern (or, past the bound, one endless dash).
        void next_entry();
        bool at_path_end() const;

        double dashes[max_dashes]; // dash, gap, dash, gap, ... lengths, >= 0
        unsigned dash_count;
        double total_length; // sum of the pattern's lengths
        double start_offset; // dash_start as given
        vertex_storage vertices;
        unsigned closed;  // flag_close when the sub-path is closed
        bool had_segment; // the sub-path had a vertex after its first, even a coincident one
        status_e status;
        unsigned segment_count; // segments walked: n - 1 open, n closed
        unsigned segment;       // segment of the current place
        double position;        // distance of the current place from the segment's start
        unsigned entry;         // pattern entry the current place is in (even: a dash)
        double entry_left;      // length of that entry still ahead
        unsigned entries_walked;
        bool endless;         // past the bound: the rest is one dash
        unsigned solid_index; // next vertex handed out whole
    };
}

#endif
