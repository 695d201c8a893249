// Exact geometry for checking rasterizers: the area of a polygon inside an
// axis-aligned box (the polygon clipped against the box's four sides, then
// the shoelace formula), the length of a polygon's boundary inside a box,
// and generators of random simple polygons, all in double precision and
// independent of the library.
#ifndef TUK_TEST_EXACT_AREA_H
#define TUK_TEST_EXACT_AREA_H

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace tuk_test
{
    struct point
    {
        double x, y;
    };
    using contour = std::vector<point>;

    struct box
    {
        double x1, y1, x2, y2; // x1 <= x2, y1 <= y2
    };

    inline box pixel_box(int x, int y, double grow = 0.0)
    {
        return {x - grow, y - grow, x + 1 + grow, y + 1 + grow};
    }

    // Shoelace area, positive when the vertices run counter-clockwise with
    // y pointing up (clockwise on a y-down screen).
    inline double signed_area(const contour& c)
    {
        double sum = 0.0;
        for(size_t i = 0, n = c.size(); i < n; ++i)
        {
            const point& a = c[i];
            const point& b = c[(i + 1) % n];
            sum += a.x * b.y - b.x * a.y;
        }
        return sum / 2.0;
    }

    namespace detail
    {
        // Keeps the part of c on the side side(p) >= 0 of one box edge.
        template <class Inside, class Cross>
        contour clip_half_plane(const contour& c, Inside inside, Cross cross)
        {
            contour out;
            for(size_t i = 0, n = c.size(); i < n; ++i)
            {
                const point& a = c[i];
                const point& b = c[(i + 1) % n];
                bool ia = inside(a), ib = inside(b);
                if(ia) out.push_back(a);
                if(ia != ib) out.push_back(cross(a, b));
            }
            return out;
        }
    }

    // The polygon clipped to the box (Sutherland-Hodgman). For a concave
    // polygon the result may hold zero-width bridges along the box edges;
    // they carry no area, so the signed area is exact.
    inline contour clip_to_box(const contour& c, const box& b)
    {
        auto at_x = [](const point& p, const point& q, double x)
        {
            double t = (x - p.x) / (q.x - p.x);
            return point{x, p.y + t * (q.y - p.y)};
        };
        auto at_y = [](const point& p, const point& q, double y)
        {
            double t = (y - p.y) / (q.y - p.y);
            return point{p.x + t * (q.x - p.x), y};
        };
        contour r = detail::clip_half_plane(
            c, [&](const point& p) { return p.x >= b.x1; },
            [&](const point& p, const point& q) { return at_x(p, q, b.x1); });
        r = detail::clip_half_plane(
            r, [&](const point& p) { return p.x <= b.x2; },
            [&](const point& p, const point& q) { return at_x(p, q, b.x2); });
        r = detail::clip_half_plane(
            r, [&](const point& p) { return p.y >= b.y1; },
            [&](const point& p, const point& q) { return at_y(p, q, b.y1); });
        r = detail::clip_half_plane(
            r, [&](const point& p) { return p.y <= b.y2; },
            [&](const point& p, const point& q) { return at_y(p, q, b.y2); });
        return r;
    }

    // The area of a simple polygon inside the box, whatever its orientation.
    inline double area_in_box(const contour& c, const box& b)
    {
        return std::fabs(signed_area(clip_to_box(c, b)));
    }

    // The length of the polygon's boundary inside the (closed) box.
    inline double boundary_length_in_box(const contour& c, const box& b)
    {
        double total = 0.0;
        for(size_t i = 0, n = c.size(); i < n; ++i)
        {
            const point& p = c[i];
            const point& q = c[(i + 1) % n];
            double t0 = 0.0, t1 = 1.0;
            double dx = q.x - p.x, dy = q.y - p.y;
            bool visible = true;
            auto limit   = [&](double denom, double num) // keeps t with denom * t <= num
            {
                if(denom == 0.0)
                {
                    if(num < 0.0) visible = false;
                    return;
                }
                double t = num / denom;
                if(denom > 0.0)
                    t1 = std::min(t1, t);
                else
                    t0 = std::max(t0, t);
            };
            limit(-dx, p.x - b.x1);
            limit(dx, b.x2 - p.x);
            limit(-dy, p.y - b.y1);
            limit(dy, b.y2 - p.y);
            if(visible && t1 > t0) total += (t1 - t0) * std::hypot(dx, dy);
        }
        return total;
    }

    // A shape made of simple contours that do not cross each other: each is
    // either filled (+1) or a hole cut out of the filled area (-1).
    struct signed_contour
    {
        contour points;
        int sign;
    };

    inline double coverage_in_box(const std::vector<signed_contour>& shape, const box& b)
    {
        double sum = 0.0;
        for(const auto& c : shape) sum += c.sign * area_in_box(c.points, b);
        return sum;
    }

    inline double boundary_length_in_box(const std::vector<signed_contour>& shape, const box& b)
    {
        double sum = 0.0;
        for(const auto& c : shape) sum += boundary_length_in_box(c.points, b);
        return sum;
    }

    // A random star-shaped (hence simple) polygon around (cx, cy): n vertices
    // at sorted random angles, radii in r_min .. r_max. Also reports the
    // radius of the largest disk around the centre inside the polygon.
    inline contour random_star_polygon(std::mt19937& rng, double cx, double cy, unsigned n, double r_min,
                                       double r_max, double* inner_radius = nullptr)
    {
        const double two_pi = 6.283185307179586;
        std::uniform_real_distribution<double> angle(0.0, two_pi), radius(r_min, r_max);
        std::vector<double> angles(n);
        for(double& a : angles) a = angle(rng);
        std::sort(angles.begin(), angles.end());
        contour c;
        for(double a : angles)
        {
            double r = radius(rng);
            c.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        if(inner_radius)
        {
            // The nearest approach of any edge to the centre.
            double nearest = r_max;
            for(unsigned i = 0; i < n; ++i)
            {
                const point& p = c[i];
                const point& q = c[(i + 1) % n];
                double dx = q.x - p.x, dy = q.y - p.y;
                double t = ((cx - p.x) * dx + (cy - p.y) * dy) / (dx * dx + dy * dy);
                t        = std::max(0.0, std::min(1.0, t));
                nearest  = std::min(nearest, std::hypot(p.x + t * dx - cx, p.y + t * dy - cy));
            }
            *inner_radius = nearest;
        }
        return c;
    }

    inline contour reversed(contour c)
    {
        std::reverse(c.begin(), c.end());
        return c;
    }
}

#endif
