// The demonstration program's drawing settings, written once: the program
// applies them, and the benchmarks that measure its work read them here, so
// that a change to the demo cannot leave a benchmark measuring another
// picture.
#ifndef TUK_SMOOTH_FREEHAND_SETTINGS_H
#define TUK_SMOOTH_FREEHAND_SETTINGS_H

#include "tuk_color_rgba.h"
#include "tuk_vcgen_bspline.h"
#include "tuk_vcgen_stroke.h"

namespace tuk
{
    namespace demo_settings
    {
        constexpr unsigned initial_width  = 800; // the window's first size, in pixels
        constexpr unsigned initial_height = 400;

        constexpr double thin_line_width = 0.3; // the drawn line, as recorded
        constexpr double curve_width     = 6.0; // the spline's round stroke
        constexpr double curve_step      = 0.1; // ten curve points per input segment

        // The "Degree" slider: smoothing passes, and where it starts.
        constexpr double min_passes       = 1.0;
        constexpr double max_passes       = 30.0;
        constexpr unsigned initial_passes = 10;

        inline const rgba_d background(1.0, 1.0, 1.0, 1.0);
        inline const rgba_d thin_line_color(0.0, 0.5, 0.7, 1.0);
        inline const rgba_d curve_color(0.8, 0.0, 0.0, 0.4);

        // The stroke of the drawn line (a vcgen_stroke or a conv_stroke_one_pass).
        template <class Stroke> void configure_thin_line(Stroke& stroke) { stroke.width(thin_line_width); }

        // The spline through the smoothed line and its stroke.
        template <class Stroke> void configure_curve(vcgen_bspline& spline, Stroke& stroke)
        {
            spline.parameter_step(curve_step);
            stroke.width(curve_width);
            stroke.line_join(join_round);
            stroke.line_cap(cap_round);
        }
    }
}

#endif
