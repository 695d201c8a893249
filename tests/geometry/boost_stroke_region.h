// The region a stroke must cover, built by Boost.Geometry's buffer of the
// same polyline: a construction independent of tuk's stroker, kept in its
// own translation unit so that only it pays for Boost's compile time.
#ifndef TUK_TEST_BOOST_STROKE_REGION_H
#define TUK_TEST_BOOST_STROKE_REGION_H

#include <vector>

namespace boost_reference
{
    struct point
    {
        double x, y;
    };

    enum join_kind
    {
        join_round_points, // circular arcs
        join_miter_points  // sharp corners (no limit reached)
    };

    enum end_kind
    {
        end_round_points, // half circles
        end_flat_points   // cut square at the end point
    };

    struct region
    {
        std::vector<std::vector<point>> rings; // outer rings clockwise, holes counter-clockwise (y up)
        double area = 0;
    };

    // The buffer of the open polyline at distance half_width; circles are
    // approximated by points_per_circle points.
    region stroke_region(const std::vector<point>& polyline, double half_width, join_kind join, end_kind end,
                         int points_per_circle);
}

#endif
