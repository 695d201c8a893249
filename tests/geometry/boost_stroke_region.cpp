// Boost.Geometry's buffer of a polyline, returned as plain rings.
#include "boost_stroke_region.h"

#include <boost/geometry.hpp>

namespace boost_reference
{
    namespace bg = boost::geometry;
    typedef bg::model::d2::point_xy<double> bg_point;
    typedef bg::model::linestring<bg_point> bg_line;
    // Boost's default template arguments apply: outer rings run clockwise, holes the other way,
    // and each ring is closed, repeating its first point at the end.
    typedef bg::model::polygon<bg_point> bg_polygon;
    typedef bg::model::multi_polygon<bg_polygon> bg_region;

    namespace
    {
        // Join and End are template parameters because Boost's strategies are unrelated types with
        // no common base.
        template <class Join, class End>
        bg_region buffer(const bg_line& line, double half_width, const Join& join, const End& end, int points)
        {
            bg_region out;
            // The distance applies to both sides, so a half_width of 2 gives a stroke 4 wide.
            bg::buffer(line, out, bg::strategy::buffer::distance_symmetric<double>(half_width),
                       bg::strategy::buffer::side_straight(), join, end,
                       bg::strategy::buffer::point_circle(points));
            return out;
        }

        // The closing point is copied too, so a square ring arrives as five points.
        void add_ring(const bg::model::ring<bg_point>& ring, region& out)
        {
            std::vector<point> r;
            for(const bg_point& p : ring) r.push_back({p.x(), p.y()});
            out.rings.push_back(r);
        }
    }

    region stroke_region(const std::vector<point>& polyline, double half_width, join_kind join, end_kind end,
                         int points_per_circle)
    {
        bg_line line;
        for(const point& p : polyline) line.push_back(bg_point(p.x, p.y));

        // A miter limit far above any turn of the tests: corners stay sharp.
        const bg::strategy::buffer::join_round round_join(points_per_circle);
        // The limit is a multiple of the buffer distance: with half_width 2 a tip may reach 200
        // from its corner.
        const bg::strategy::buffer::join_miter miter_join(100.0);
        const bg::strategy::buffer::end_round round_end(points_per_circle);
        const bg::strategy::buffer::end_flat flat_end;

        bg_region result;
        // A conditional cannot pick between strategy types, only between finished regions, hence
        // one call per combination.
        if(join == join_round_points)
            result = end == end_round_points
                         ? buffer(line, half_width, round_join, round_end, points_per_circle)
                         : buffer(line, half_width, round_join, flat_end, points_per_circle);
        else
            result = end == end_round_points
                         ? buffer(line, half_width, miter_join, round_end, points_per_circle)
                         : buffer(line, half_width, miter_join, flat_end, points_per_circle);

        region out;
        // Holes are subtracted. A straight line of length 10 with half_width 1 and flat ends gives
        // 20.
        out.area = bg::area(result);
        for(const bg_polygon& polygon : result)
        {
            // Polygon boundaries are not kept; only a ring's orientation tells a hole from an
            // outer ring.
            add_ring(polygon.outer(), out);
            for(const auto& hole : polygon.inners()) add_ring(hole, out);
        }
        return out;
    }
}
