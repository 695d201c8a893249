/// \file
/// conv_bspline: the converter that replaces every sub-path of its source by
/// the interpolating spline curve through the sub-path's vertices. Set the
/// curve step through vertex_generator().parameter_step(...).
#ifndef TUK_CONV_BSPLINE_H
#define TUK_CONV_BSPLINE_H

#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_vcgen_bspline.h"

namespace tuk
{
    /// Replaces every sub-path of its source by the interpolating spline curve through the sub-path's vertices.
    template <class Source>
    class conv_bspline : public conv_adaptor_vcgen<Source, vcgen_bspline, null_markers>
    {
    public:
        /// Reads from input, which must outlive the converter.
        explicit conv_bspline(Source& input) : conv_adaptor_vcgen<Source, vcgen_bspline, null_markers>(input)
        {
        }
    };
}

#endif
