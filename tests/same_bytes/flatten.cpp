// Curve flattening of the golden set's input (see flatten.h).
#include "flatten.h"

namespace same_bytes
{
    // Reads the source to its stop command once, here, so vertex() only replays the stored list
    // and later changes to path don't show.
    flattened::flattened(tuk::path_storage& path, unsigned segments)
    {
        double x, y, last_x = 0.0, last_y = 0.0;
        unsigned cmd;
        path.rewind(0);
        while(!tuk::is_stop_cmd(cmd = path.vertex(&x, &y)))
        {
            // The mask drops flag bits for the comparison; the stored cmd keeps them, so a closing
            // end_poly still closes.
            const unsigned kind = cmd & tuk::cmd_mask;
            if(kind != tuk::cmd_curve3 && kind != tuk::cmd_curve4)
            {
                vertices.push_back({x, y, cmd});
                // An end_poly carries no position, so it must not move the point a following curve
                // starts from.
                if(tuk::is_vertex_cmd(cmd))
                {
                    last_x = x;
                    last_y = y;
                }
                continue;
            }
            // The control points of the curve: the current point, then one
            // (curve3) or two (curve4) control points and the end.
            const unsigned order = kind == tuk::cmd_curve3 ? 2 : 3;
            double px[4] = {last_x, x, 0.0, 0.0}, py[4] = {last_y, y, 0.0, 0.0};
            // The loop above has already fetched the first control point; these reads consume the
            // rest, so they never reach it as vertices.
            for(unsigned i = 2; i <= order; ++i) path.vertex(&px[i], &py[i]);
            // Starts at 1 because the current point is already stored. With 4 segments t is 0.25,
            // 0.5, 0.75, 1; at the last, u is 0 and the point is the curve's end. Zero segments
            // add nothing.
            for(unsigned s = 1; s <= segments; ++s)
            {
                const double t = double(s) / segments, u = 1.0 - t;
                double cx, cy;
                if(order == 2)
                {
                    cx = u * u * px[0] + 2 * u * t * px[1] + t * t * px[2];
                    cy = u * u * py[0] + 2 * u * t * py[1] + t * t * py[2];
                }
                else
                {
                    cx =
                        u * u * u * px[0] + 3 * u * u * t * px[1] + 3 * u * t * t * px[2] + t * t * t * px[3];
                    cy =
                        u * u * u * py[0] + 3 * u * u * t * py[1] + 3 * u * t * t * py[2] + t * t * t * py[3];
                }
                vertices.push_back({cx, cy, tuk::cmd_line_to});
            }
            // px[2] for a curve3, px[3] for a curve4: the end point, where a directly following
            // curve begins.
            last_x = px[order];
            last_y = py[order];
        }
    }

    unsigned flattened::vertex(double* x, double* y)
    {
        // next stays put here, so further calls keep returning stop, with x and y untouched, until
        // rewind().
        if(next >= vertices.size()) return tuk::cmd_stop;
        const vertex_t& v = vertices[next++];
        *x                = v.x;
        *y                = v.y;
        return v.cmd;
    }
}
