// The exact coverage of a glyph outline, in double precision and
// independent of the library's rasterizer and curve converter: every
// curve is cut into uniform parameter steps fine enough (1/1000 pixel) to
// stand for the curve, every segment is split where it crosses a pixel
// row or column, and each piece adds its signed height and the area to its
// right inside its pixel; a sweep along each row then sums them. Non-zero
// filling: the coverage is the absolute winding area, at most one pixel.
#ifndef TUK_TEST_EXACT_GLYPH_H
#define TUK_TEST_EXACT_GLYPH_H

#include "tuk_basics.h"
#include "tuk_path_storage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tuk_test
{
    class exact_glyph
    {
    public:
        // Pixels (x1 .. x2 - 1, y1 .. y2 - 1) of the outline moved by (dx, dy).
        exact_glyph(const tuk::path_storage& outline, double dx, double dy, int x1, int y1, int x2, int y2) :
                m_x1(x1), m_y1(y1), m_width(x2 - x1), m_height(y2 - y1),
                m_cover(size_t(m_width + 1) * size_t(m_height), 0.0), m_area(m_cover.size(), 0.0)
        {
            double sx = 0, sy = 0, px = 0, py = 0; // sub-path start, pen
            bool open = false;
            for(unsigned i = 0; i < outline.size();)
            {
                double x, y;
                const unsigned cmd = outline.vertex_at(i, &x, &y);
                x += dx;
                y += dy;
                if(tuk::is_move_to_cmd(cmd))
                {
                    if(open) segment(px, py, sx, sy);
                    sx = px = x;
                    sy = py = y;
                    open    = true;
                    ++i;
                }
                else if(cmd == tuk::cmd_line_to)
                {
                    segment(px, py, x, y);
                    px = x;
                    py = y;
                    ++i;
                }
                else if(cmd == tuk::cmd_curve3)
                {
                    double ex, ey;
                    outline.vertex_at(i + 1, &ex, &ey);
                    ex += dx;
                    ey += dy;
                    const double ax = px - 2 * x + ex, ay = py - 2 * y + ey;
                    const unsigned n = steps(std::hypot(ax, ay) / 4);
                    double lx = px, ly = py;
                    for(unsigned k = 1; k <= n; ++k)
                    {
                        const double t = double(k) / n, u = 1 - t;
                        const double qx = u * u * px + 2 * u * t * x + t * t * ex;
                        const double qy = u * u * py + 2 * u * t * y + t * t * ey;
                        segment(lx, ly, qx, qy);
                        lx = qx;
                        ly = qy;
                    }
                    px = ex;
                    py = ey;
                    i += 2;
                }
                else if(cmd == tuk::cmd_curve4)
                {
                    double c2x, c2y, ex, ey;
                    outline.vertex_at(i + 1, &c2x, &c2y);
                    outline.vertex_at(i + 2, &ex, &ey);
                    c2x += dx;
                    c2y += dy;
                    ex += dx;
                    ey += dy;
                    const double a   = std::hypot(px - 2 * x + c2x, py - 2 * y + c2y);
                    const double b   = std::hypot(x - 2 * c2x + ex, y - 2 * c2y + ey);
                    const unsigned n = steps(0.75 * std::max(a, b));
                    double lx = px, ly = py;
                    for(unsigned k = 1; k <= n; ++k)
                    {
                        const double t = double(k) / n, u = 1 - t;
                        const double qx =
                            u * u * u * px + 3 * u * u * t * x + 3 * u * t * t * c2x + t * t * t * ex;
                        const double qy =
                            u * u * u * py + 3 * u * u * t * y + 3 * u * t * t * c2y + t * t * t * ey;
                        segment(lx, ly, qx, qy);
                        lx = qx;
                        ly = qy;
                    }
                    px = ex;
                    py = ey;
                    i += 3;
                }
                else
                    ++i; // end_poly: the contour is closed at the next move or the end
            }
            if(open) segment(px, py, sx, sy);
        }

        // Coverage of pixel (x, y), 0 .. 1.
        double coverage(int x, int y) const
        {
            if(x < m_x1 || y < m_y1 || x >= m_x1 + m_width || y >= m_y1 + m_height) return 0.0;
            const size_t row = size_t(y - m_y1) * size_t(m_width + 1);
            double winding   = 0.0;
            for(int i = 0; i < x - m_x1; ++i) winding += m_cover[row + size_t(i)];
            const double c = std::fabs(winding + m_area[row + size_t(x - m_x1)]);
            return c > 1.0 ? 1.0 : c;
        }

    private:
        // A piece count keeping the chords within 1/1000 pixel: the chord of
        // a parameter step h lies within h^2 / 8 max |B''| of the curve.
        static unsigned steps(double second_difference)
        {
            const double n = std::ceil(std::sqrt(second_difference / 0.001));
            return n < 1 ? 1u : unsigned(n);
        }

        void segment(double x0, double y0, double x1, double y1)
        {
            if(y0 == y1) return;
            std::vector<double> ts{0.0, 1.0};
            const double lo_x = std::min(x0, x1), hi_x = std::max(x0, x1);
            for(double gx = std::ceil(lo_x); gx < hi_x; gx += 1.0) ts.push_back((gx - x0) / (x1 - x0));
            const double lo_y = std::min(y0, y1), hi_y = std::max(y0, y1);
            for(double gy = std::ceil(lo_y); gy < hi_y; gy += 1.0) ts.push_back((gy - y0) / (y1 - y0));
            std::sort(ts.begin(), ts.end());
            for(size_t k = 1; k < ts.size(); ++k)
            {
                const double ta = ts[k - 1], tb = ts[k];
                if(tb <= ta) continue;
                const double ax = x0 + (x1 - x0) * ta, ay = y0 + (y1 - y0) * ta;
                const double bx = x0 + (x1 - x0) * tb, by = y0 + (y1 - y0) * tb;
                const double mx = (ax + bx) / 2, my = (ay + by) / 2;
                const int cx = int(std::floor(mx)), cy = int(std::floor(my));
                if(cy < m_y1 || cy >= m_y1 + m_height) continue;
                const double h = by - ay;
                // The box holds the whole outline: nothing lies left of it.
                const int column = cx;
                const size_t row = size_t(cy - m_y1) * size_t(m_width + 1);
                if(column < m_x1 || column >= m_x1 + m_width) continue;
                const double fx = mx - cx; // mean x inside the pixel
                m_area[row + size_t(column - m_x1)] += h * (1.0 - fx);
                m_cover[row + size_t(column - m_x1)] += h;
            }
        }

        int m_x1, m_y1, m_width, m_height;
        std::vector<double> m_cover; // per pixel: signed height of the pieces inside it
        std::vector<double> m_area;  // per pixel: signed area right of the pieces inside it
    };
}

#endif
