/// \file
/// conv_dash: the converter that cuts every sub-path of its source into
/// dashes (vcgen_dash: exact lengths along the path, closed sub-paths dashed
/// over their closing segment, zero-length dashes as zero-length sub-paths,
/// patterns of zero total length ignored). Curves must be flattened first
/// (conv_curve); a stroker (conv_stroke) usually follows.
///
/// Usage: conv_dash<conv_curve<path_storage>> dash(curve);
///        dash.add_dash(6, 3); dash.add_dash(0, 3); dash.dash_start(1.5);
#ifndef TUK_CONV_DASH_H
#define TUK_CONV_DASH_H

#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_vcgen_dash.h"

namespace tuk
{
    /// Cuts every sub-path of its source into the dashes of a repeating (dash, gap) pattern.
    template <class Source> class conv_dash : public conv_adaptor_vcgen<Source, vcgen_dash, null_markers>
    {
        typedef conv_adaptor_vcgen<Source, vcgen_dash, null_markers> base_type;

    public:
        /// Reads from input, which must outlive the converter.
        explicit conv_dash(Source& input) : base_type(input) {}

        /// Removes every dash: the path then passes undashed.
        void remove_all_dashes() { base_type::vertex_generator().remove_all_dashes(); }
        /// Appends a dash of length dash followed by a gap of length gap (path units).
        void add_dash(double dash, double gap) { base_type::vertex_generator().add_dash(dash, gap); }
        /// Distance into the pattern at which each sub-path starts.
        void dash_start(double ds) { base_type::vertex_generator().dash_start(ds); }
        /// Distance into the pattern at which each sub-path starts.
        double dash_start() const { return base_type::vertex_generator().dash_start(); }
    };
}

#endif
