/// \file
/// trans_viewport maps a world rectangle onto a device rectangle, either
/// stretching x and y independently or keeping one uniform scale ("meet":
/// the whole world stays visible; "slice": the device is filled). The shell
/// uses it for the resize transform that keeps its controls in place when the
/// window changes size; resize_transform() below is that computation.
///
/// Coordinates are doubles in whatever units the caller uses; a point p maps
/// to (p - fitted world corner) * scale + device origin.
#ifndef TUK_TRANS_VIEWPORT_H
#define TUK_TRANS_VIEWPORT_H

#include "tuk_trans_affine.h"

#include <cmath>

namespace tuk
{
    /// How trans_viewport fits the world rectangle into the device rectangle.
    enum aspect_ratio_e
    {
        aspect_stretch = 0, ///< x and y scaled independently
        aspect_meet    = 1, ///< one scale, the smaller: the world is widened
        aspect_slice   = 2  ///< one scale, the larger: the world is narrowed
    };

    /// Maps a world rectangle onto a device rectangle, stretched or at one uniform scale.
    class trans_viewport
    {
    public:
        /// The unit square onto itself, stretched (the identity).
        trans_viewport() {}

        /// The world rectangle, caller's units.
        void set_world(double x1, double y1, double x2, double y2)
        {
            world_x1 = x1;
            world_y1 = y1;
            world_x2 = x2;
            world_y2 = y2;
            update();
        }

        /// The device rectangle, caller's units (pixels for the shell).
        void set_device(double x1, double y1, double x2, double y2)
        {
            device_x1 = x1;
            device_y1 = y1;
            device_x2 = x2;
            device_y2 = y2;
            update();
        }

        /// Any mode other than aspect_stretch and aspect_meet acts as aspect_slice.
        void set_aspect(double alignment_x, double alignment_y, int mode)
        {
            align_x     = alignment_x;
            align_y     = alignment_y;
            aspect_mode = mode;
            update();
        }

        /// Recomputes the fitted world, the device origin and the two scales.
        /// A rectangle of zero width or height has no meaningful aspect: the
        /// adjustment is skipped then, and a scale over a zero world extent
        /// is taken as 1, so the matrix never holds an infinity or a NaN.
        void update()
        {
            double wx1 = world_x1, wy1 = world_y1, wx2 = world_x2, wy2 = world_y2;
            const double dx1 = device_x1, dy1 = device_y1, dx2 = device_x2, dy2 = device_y2;

            const bool degenerate = same(wx2, wx1) || same(wy2, wy1) || same(dx2, dx1) || same(dy2, dy1);
            if(aspect_mode != aspect_stretch && !degenerate)
            {
                const double kx = (dx2 - dx1) / (wx2 - wx1);
                const double ky = (dy2 - dy1) / (wy2 - wy1);
                // Equal scales take the x branch, where d equals the width.
                if((aspect_mode == aspect_meet) == (ky > kx))
                {
                    const double d = (wy2 - wy1) * ky / kx;
                    wy1 += (wy2 - wy1 - d) * align_y;
                    wy2 = wy1 + d;
                }
                else
                {
                    const double d = (wx2 - wx1) * kx / ky;
                    wx1 += (wx2 - wx1 - d) * align_x;
                    wx2 = wx1 + d;
                }
            }
            fit_x1          = wx1;
            fit_y1          = wy1;
            fit_x2          = wx2;
            fit_y2          = wy2;
            device_origin_x = dx1;
            device_origin_y = dy1;
            x_scale         = same(wx2, wx1) ? 1.0 : (dx2 - dx1) / (wx2 - wx1);
            y_scale         = same(wy2, wy1) ? 1.0 : (dy2 - dy1) / (wy2 - wy1);
        }

        /// The mapping as an affine matrix.
        trans_affine to_matrix() const
        {
            trans_affine m = affine_translation(-fit_x1, -fit_y1);
            m.multiply(affine_scaling(x_scale, y_scale));
            m.multiply(affine_translation(device_origin_x, device_origin_y));
            return m;
        }

        /// The world rectangle actually mapped onto the device.
        void fitted_world(double* x1, double* y1, double* x2, double* y2) const
        {
            *x1 = fit_x1;
            *y1 = fit_y1;
            *x2 = fit_x2;
            *y2 = fit_y2;
        }

    private:
        // a == b, written so that a user's -Wfloat-equal stays quiet: the
        // comparison is exact on purpose (a zero extent, not a small one).
        static bool same(double a, double b) { return !(a < b || a > b || std::isunordered(a, b)); }

        double world_x1 = 0, world_y1 = 0, world_x2 = 1, world_y2 = 1;
        double device_x1 = 0, device_y1 = 0, device_x2 = 1, device_y2 = 1;
        int aspect_mode = aspect_stretch;
        double align_x = 0.5, align_y = 0.5; // 0 = world at the low end, 1 = at the high end
        double fit_x1 = 0, fit_y1 = 0, fit_x2 = 1, fit_y2 = 1;
        double device_origin_x = 0, device_origin_y = 0;
        double x_scale = 1, y_scale = 1; // device units per world unit
    };

    /// The transform that carries the coordinates of a window first created at
    /// initial_width x initial_height to one of width x height. With
    /// keep_aspect the controls keep one uniform scale and are centred;
    /// otherwise x and y are stretched independently. Without an initial size
    /// (zero or negative) there is nothing to map from: the identity.
    inline trans_affine resize_transform(int width, int height, double initial_width, double initial_height,
                                         bool keep_aspect)
    {
        if(!(initial_width > 0 && initial_height > 0)) return trans_affine();
        if(keep_aspect)
        {
            trans_viewport viewport;
            viewport.set_aspect(0.5, 0.5, aspect_meet);
            viewport.set_device(0, 0, width, height);
            viewport.set_world(0, 0, initial_width, initial_height);
            return viewport.to_matrix();
        }
        return affine_scaling(double(width) / initial_width, double(height) / initial_height);
    }
}

#endif
