// The gallery: renders what tuk draws into one PNG file per theme, in the
// folder given (by default the current one):
//
//     joins.png   the four line joins on a zig-zag, with the miter limit
//     caps.png    the three line caps
//     arcs.png    elliptical arcs, whole ellipses and SVG-style arcs
//     curves.png  quadratic and cubic Bezier curves with their control points
//     paths.png   dashes (round-capped dots among them), ellipses, rounded
//                 rectangles and an icon read from SVG path data
//     text.png    the built-in stroke font at several sizes and weights
//     spline.png  the interpolating B-spline through noisy points, after 0,
//                 3 and 12 passes of neighbour averaging
//     operators.png  the 28 compositing operators, each a source circle
//                 drawn with it over a destination square, on transparency
//
//     gallery [output-folder]
//
// Coordinates are pixels with y pointing down, the origin at the top left of
// each picture; the pictures are 480 x 240 (operators.png: 840 x 544, with
// alpha). Every stroke is opaque, so its fully covered pixels have exactly
// its colour.
#include <tuk/tuk.h>

#include "tuk_png.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    const unsigned picture_width  = 480;
    const unsigned picture_height = 240;
    using tuk::pi;

    const tuk::rgba8 white(255, 255, 255);
    const tuk::rgba8 ink(40, 40, 40);          // labels
    const tuk::rgba8 guide(0, 140, 220);       // centre lines and control polygons
    const tuk::rgba8 wide_stroke(200, 60, 40); // the shapes on show

    // One picture: the pixels, the pipeline that draws into them, and the
    // drawing operations the gallery uses.
    class picture
    {
    public:
        typedef tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixfmt;
        typedef tuk::renderer_base<pixfmt> base_renderer;
        // Curves are flattened (conv_curve) before they are stroked.
        typedef tuk::conv_curve<tuk::path_storage> curve_lines;
        typedef tuk::conv_stroke<curve_lines> path_stroke;

        picture() :
                m_pixels(picture_width * picture_height * 3),
                m_buffer(m_pixels.data(), picture_width, picture_height, int(picture_width * 3)),
                m_pixf(m_buffer), m_base(m_pixf), m_solid(m_base)
        {
            m_base.clear(white);
            // Cells outside the picture are of no use; the clip box keeps
            // the rasterizer from measuring them.
            m_rasterizer.clip_box(0, 0, picture_width, picture_height);
        }

        template <class VertexSource> void fill(VertexSource& source, const tuk::rgba8& colour)
        {
            m_rasterizer.reset();
            m_rasterizer.add_path(source);
            m_solid.color(colour);
            tuk::render_scanlines(m_rasterizer, m_scanline, m_solid);
        }

        void stroke(tuk::path_storage& path, double width, const tuk::rgba8& colour,
                    tuk::line_join_e join = tuk::join_round, tuk::line_cap_e cap = tuk::cap_round,
                    double miter_limit = 4.0)
        {
            curve_lines lines(path);
            path_stroke outline(lines);
            outline.width(width);
            outline.line_join(join);
            outline.line_cap(cap);
            outline.miter_limit(miter_limit);
            fill(outline, colour);
        }

        // Text whose base line starts at (x, y), letters `height` pixels tall.
        void label(const char* text, double x, double y, double height = 11.0, double weight = 1.2,
                   const tuk::rgba8& colour = ink)
        {
            tuk::gsv_text letters;
            letters.flip(true);
            letters.size(height);
            letters.start_point(x, y);
            letters.text(text);
            tuk::conv_adaptor_vcgen<tuk::gsv_text, tuk::vcgen_stroke, tuk::null_markers> outline(letters);
            outline.vertex_generator().width(weight);
            outline.vertex_generator().line_join(tuk::join_round);
            outline.vertex_generator().line_cap(tuk::cap_round);
            fill(outline, colour);
        }

        bool save(const std::string& file_name) const
        {
            const tuk::png_result written = tuk::write_png(file_name.c_str(), m_buffer, tuk::pf_bgr24);
            if(!written) std::fprintf(stderr, "gallery: %s\n", written.message.c_str());
            return written.ok;
        }

    private:
        std::vector<unsigned char> m_pixels;
        tuk::row_ptr_cache<unsigned char> m_buffer;
        pixfmt m_pixf;
        base_renderer m_base;
        tuk::renderer_scanline_aa_solid<base_renderer> m_solid;
        tuk::rasterizer_scanline_aa<1, 8> m_rasterizer;
        tuk::scanline_p<unsigned char, short> m_scanline;
    };

    void draw_joins(picture& out)
    {
        struct case_t
        {
            tuk::line_join_e join;
            const char* name;
        };
        const case_t cases[] = {{tuk::join_miter, "miter"},
                                {tuk::join_miter_bevel, "miter_bevel"},
                                {tuk::join_round, "round"},
                                {tuk::join_bevel, "bevel"}};
        for(unsigned i = 0; i < 4; ++i)
        {
            // A right angle, then a turn sharp enough to pass the miter
            // limit of 4 (an angle of 2 asin(1/4), about 29 degrees).
            const double x = 20 + i * 115.0;
            tuk::path_storage zigzag;
            zigzag.move_to(x + 10, 200);
            zigzag.line_to(x + 10, 120);
            zigzag.line_to(x + 60, 120);
            zigzag.line_to(x + 80, 60);
            zigzag.line_to(x + 90, 200);
            out.stroke(zigzag, 18.0, wide_stroke, cases[i].join, tuk::cap_butt);
            out.stroke(zigzag, 1.0, guide, tuk::join_miter, tuk::cap_butt);
            out.label(cases[i].name, x + 4, 30);
        }
    }

    void draw_caps(picture& out)
    {
        struct case_t
        {
            tuk::line_cap_e cap;
            const char* name;
        };
        const case_t cases[] = {
            {tuk::cap_butt, "butt"}, {tuk::cap_square, "square"}, {tuk::cap_round, "round"}};
        for(unsigned i = 0; i < 3; ++i)
        {
            // The thin line marks the path's own ends at x = 140 and 400.
            const double y = 60 + i * 70.0;
            tuk::path_storage line;
            line.move_to(140, y);
            line.line_to(400, y);
            out.stroke(line, 30.0, wide_stroke, tuk::join_round, cases[i].cap);
            out.stroke(line, 1.0, guide, tuk::join_miter, tuk::cap_butt);
            out.label(cases[i].name, 20, y + 5, 14.0, 1.5);
        }
    }

    void draw_arcs(picture& out)
    {
        // bezier_arc: an ellipse, three quarters of a circle and a thin
        // crescent of two arcs.
        tuk::path_storage shapes;
        tuk::bezier_arc ellipse(80, 120, 60, 90, 0.0, 2 * pi);
        tuk::path_storage ellipse_path;
        double x, y;
        unsigned cmd;
        ellipse.rewind(0);
        while(!tuk::is_stop_cmd(cmd = ellipse.vertex(&x, &y))) ellipse_path.add_vertex(x, y, cmd);
        ellipse_path.end_poly(tuk::flag_close);
        out.stroke(ellipse_path, 8.0, wide_stroke);

        tuk::bezier_arc three_quarters(230, 120, 70, 70, -pi / 2, 1.5 * pi);
        tuk::path_storage quarter_path;
        three_quarters.rewind(0);
        while(!tuk::is_stop_cmd(cmd = three_quarters.vertex(&x, &y))) quarter_path.add_vertex(x, y, cmd);
        out.stroke(quarter_path, 14.0, wide_stroke, tuk::join_round, tuk::cap_butt);

        // SVG arcs: from one end to the other, the small and the large way.
        tuk::path_storage svg;
        svg.move_to(345, 60);
        svg.arc_to(60, 40, 0.0, false, true, 455, 60);
        svg.move_to(345, 110);
        svg.arc_to(60, 40, 0.0, true, false, 455, 110);
        out.stroke(svg, 4.0, wide_stroke, tuk::join_round, tuk::cap_round);
        out.label("bezier_arc", 20, 232);
        out.label("arc_to", 350, 232);
    }

    void draw_curves(picture& out)
    {
        tuk::path_storage quadratic;
        quadratic.move_to(30, 200);
        quadratic.curve3(120, 20, 210, 200);
        tuk::path_storage quadratic_controls;
        quadratic_controls.move_to(30, 200);
        quadratic_controls.line_to(120, 20);
        quadratic_controls.line_to(210, 200);

        tuk::path_storage cubic;
        cubic.move_to(260, 200);
        cubic.curve4(260, 20, 460, 220, 450, 40);
        tuk::path_storage cubic_controls;
        cubic_controls.move_to(260, 200);
        cubic_controls.line_to(260, 20);
        cubic_controls.line_to(460, 220);
        cubic_controls.line_to(450, 40);

        out.stroke(quadratic_controls, 1.0, guide, tuk::join_miter, tuk::cap_butt);
        out.stroke(cubic_controls, 1.0, guide, tuk::join_miter, tuk::cap_butt);
        out.stroke(quadratic, 6.0, wide_stroke);
        out.stroke(cubic, 6.0, wide_stroke);
        out.label("curve3", 90, 232);
        out.label("curve4", 330, 232);
    }

    void draw_text(picture& out)
    {
        out.label("tuk draws text", 20, 40, 28.0, 2.5);
        out.label("in a stroke font: any size, any weight", 20, 80, 14.0, 1.5);
        out.label("0123456789 +-*/ ()[]{} <>=?!", 20, 115, 14.0, 1.2);
        out.label("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, 150, 14.0, 1.0);
        out.label("abcdefghijklmnopqrstuvwxyz", 20, 180, 14.0, 0.8);
        out.label("Heavy", 20, 225, 30.0, 5.0, wide_stroke);
        out.label("light", 200, 225, 30.0, 0.6, wide_stroke);
    }

    // Neighbour averaging, one pass: each point becomes the mean of itself
    // and its neighbours (two at the ends, three inside).
    void smooth(std::vector<tuk::point_type>& points)
    {
        std::vector<tuk::point_type> source(points);
        for(std::size_t i = 0; i < points.size(); ++i)
        {
            double sx = source[i].x, sy = source[i].y, n = 1.0;
            if(i > 0)
            {
                sx += source[i - 1].x;
                sy += source[i - 1].y;
                n += 1.0;
            }
            if(i + 1 < points.size())
            {
                sx += source[i + 1].x;
                sy += source[i + 1].y;
                n += 1.0;
            }
            points[i] = tuk::point_type(sx / n, sy / n);
        }
    }

    void draw_spline(picture& out)
    {
        // A wave sampled every 10 pixels with up to +-12 pixels of noise
        // from a fixed linear congruential sequence.
        std::vector<tuk::point_type> noisy;
        std::uint32_t state = 12345;
        for(unsigned i = 0; i <= 44; ++i)
        {
            state              = state * 1664525u + 1013904223u;
            const double noise = (double(state >> 8) / double(1u << 24) - 0.5) * 24.0;
            const double x     = 20 + i * 10.0;
            const double y     = 120 + 60 * tuk::math::sin(x / 60.0) + noise;
            noisy.push_back(tuk::point_type(x, y));
        }

        tuk::path_storage raw;
        for(std::size_t i = 0; i < noisy.size(); ++i)
            i == 0 ? raw.move_to(noisy[i].x, noisy[i].y) : raw.line_to(noisy[i].x, noisy[i].y);
        out.stroke(raw, 1.0, guide, tuk::join_miter, tuk::cap_butt);

        struct case_t
        {
            unsigned passes;
            tuk::rgba8 colour;
            const char* name;
        };
        const case_t cases[] = {{0, tuk::rgba8(230, 150, 0), "no smoothing"},
                                {3, tuk::rgba8(200, 60, 40), "3 passes"},
                                {12, tuk::rgba8(120, 0, 160), "12 passes"}};
        for(unsigned c = 0; c < 3; ++c)
        {
            std::vector<tuk::point_type> points(noisy);
            for(unsigned pass = 0; pass < cases[c].passes; ++pass) smooth(points);
            tuk::path_storage through;
            for(std::size_t i = 0; i < points.size(); ++i)
                i == 0 ? through.move_to(points[i].x, points[i].y)
                       : through.line_to(points[i].x, points[i].y);
            // The spline passes through every point; five curve points per
            // input segment.
            tuk::conv_bspline<tuk::path_storage> spline(through);
            spline.vertex_generator().parameter_step(0.2);
            tuk::conv_adaptor_vcgen<tuk::conv_bspline<tuk::path_storage>, tuk::vcgen_stroke,
                                    tuk::null_markers>
                outline(spline);
            outline.vertex_generator().width(3.0);
            outline.vertex_generator().line_join(tuk::join_round);
            outline.vertex_generator().line_cap(tuk::cap_round);
            out.fill(outline, cases[c].colour);
            out.label(cases[c].name, 20 + c * 150.0, 230, 11.0, 1.2, cases[c].colour);
        }
        // The noisy points themselves, over the curves.
        for(const tuk::point_type& p : noisy)
        {
            tuk::bezier_arc dot(p.x, p.y, 2.5, 2.5, 0.0, 2 * pi);
            tuk::conv_curve<tuk::bezier_arc> filled(dot);
            out.fill(filled, guide);
        }
    }
    // ---- operators.png -------------------------------------------------------
    // Each operator in a cell of its own (a clear or src must not reach the
    // neighbours): a transparent premultiplied B, G, R, A cell, the
    // destination square drawn source-over, the source circle drawn with the
    // operator; the cells are then copied into the page, labelled, and the
    // page is written as a PNG with alpha.
    const unsigned cell_size = 120, label_height = 16, columns = 7, rows = 4;
    const unsigned operators_width                          = cell_size * columns,
                   operators_height                         = (cell_size + label_height) * rows;
    const char* const operator_names[tuk::end_of_comp_op_e] = {
        "clear",      "src",        "dst",       "src_over", "dst_over",    "src_in",     "dst_in",
        "src_out",    "dst_out",    "src_atop",  "dst_atop", "xor",         "plus",       "multiply",
        "screen",     "overlay",    "darken",    "lighten",  "color_dodge", "color_burn", "hard_light",
        "soft_light", "difference", "exclusion", "hue",      "saturation",  "color",      "luminosity"};
    const tuk::rgba8 square_colour(20, 120, 230, 220); // the destination
    const tuk::rgba8 circle_colour(250, 150, 20, 200); // the source

    template <class Renderer> void fill_polygon(Renderer& renderer, const double* xy, unsigned points)
    {
        tuk::rasterizer_scanline_aa<1, 8> rasterizer;
        tuk::scanline_p<unsigned char, short> scanline;
        tuk::path_storage polygon;
        polygon.move_to(xy[0], xy[1]);
        for(unsigned i = 1; i < points; ++i) polygon.line_to(xy[2 * i], xy[2 * i + 1]);
        polygon.end_poly(tuk::flag_close);
        rasterizer.add_path(polygon);
        tuk::render_scanlines(rasterizer, scanline, renderer);
    }

    bool draw_operators(const std::string& file_name)
    {
        typedef tuk::pixfmt_bgra32_pre page_pixfmt;
        std::vector<unsigned char> page_pixels(operators_width * operators_height * 4, 0);
        tuk::row_ptr_cache<unsigned char> page_buffer(page_pixels.data(), operators_width, operators_height,
                                                      int(operators_width * 4));
        page_pixfmt page(page_buffer);
        tuk::renderer_base<page_pixfmt> page_base(page);

        std::vector<unsigned char> cell_pixels(cell_size * cell_size * 4);
        tuk::row_ptr_cache<unsigned char> cell_buffer(cell_pixels.data(), cell_size, cell_size,
                                                      int(cell_size * 4));
        tuk::pixfmt_bgra32_pre_comp cell(cell_buffer);
        tuk::renderer_base<tuk::pixfmt_bgra32_pre_comp> cell_base(cell);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<tuk::pixfmt_bgra32_pre_comp>> cell_solid(
            cell_base);

        const double square[] = {14, 14, 78, 14, 78, 78, 14, 78};
        double circle[2 * 64];
        for(unsigned i = 0; i < 64; ++i)
        {
            double sine, cosine;
            tuk::math::sincos(2 * pi * i / 64, &sine, &cosine);
            circle[2 * i]     = 74 + 34 * cosine;
            circle[2 * i + 1] = 74 + 34 * sine;
        }
        for(unsigned op = 0; op < tuk::end_of_comp_op_e; ++op)
        {
            cell_base.clear(tuk::rgba8(0, 0, 0, 0));
            cell.comp_op(tuk::comp_op_src_over);
            cell_solid.color(square_colour);
            fill_polygon(cell_solid, square, 4);
            cell.comp_op(tuk::comp_op_e(op));
            cell_solid.color(circle_colour);
            fill_polygon(cell_solid, circle, 64);
            const int x = int(op % columns * cell_size), y = int(op / columns * (cell_size + label_height));
            page_base.copy_from(cell, x, y);
        }

        // Labels under the cells, and a frame line between them.
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<page_pixfmt>> page_solid(page_base);
        tuk::rasterizer_scanline_aa<1, 8> rasterizer;
        tuk::scanline_p<unsigned char, short> scanline;
        for(unsigned op = 0; op < tuk::end_of_comp_op_e; ++op)
        {
            tuk::gsv_text letters;
            letters.flip(true);
            letters.size(9.0);
            letters.start_point(op % columns * cell_size + 6.0,
                                op / columns * (cell_size + label_height) + 130.0);
            letters.text(operator_names[op]);
            tuk::conv_adaptor_vcgen<tuk::gsv_text, tuk::vcgen_stroke, tuk::null_markers> outline(letters);
            outline.vertex_generator().width(1.1);
            outline.vertex_generator().line_join(tuk::join_round);
            outline.vertex_generator().line_cap(tuk::cap_round);
            rasterizer.reset();
            rasterizer.add_path(outline);
            page_solid.color(ink);
            tuk::render_scanlines(rasterizer, scanline, page_solid);
        }
        const tuk::png_result written =
            tuk::write_png(file_name.c_str(), page_buffer, tuk::pf_bgra32, tuk::png_premultiplied);
        if(!written) std::fprintf(stderr, "gallery: %s\n", written.message.c_str());
        return written.ok;
    }

    // Dashes, shapes and SVG path data: each through the converters a user
    // chains (conv_curve, conv_dash, conv_stroke, conv_transform).
    void draw_paths(picture& out)
    {
        // Dashes along lines from x = 20 to 220: 20 on, 10 off with butt
        // caps; dots (dashes of zero length, 16 apart) with round caps; a
        // pattern of two dashes with square caps.
        struct dash_case
        {
            double y, width;
            tuk::line_cap_e cap;
            double pattern[4]; // dash, gap, dash, gap (a zero pair is unused)
        };
        const dash_case dashes[] = {{30, 8, tuk::cap_butt, {20, 10, 0, 0}},
                                    {60, 10, tuk::cap_round, {0, 16, 0, 0}},
                                    {90, 6, tuk::cap_square, {24, 8, 4, 8}}};
        for(const dash_case& d : dashes)
        {
            tuk::path_storage line;
            line.move_to(20, d.y);
            line.line_to(220, d.y);
            tuk::conv_dash<tuk::path_storage> dashed(line);
            dashed.add_dash(d.pattern[0], d.pattern[1]);
            if(d.pattern[2] > 0) dashed.add_dash(d.pattern[2], d.pattern[3]);
            tuk::conv_stroke<tuk::conv_dash<tuk::path_storage>> outline(dashed);
            outline.width(d.width);
            outline.line_cap(d.cap);
            out.fill(outline, wide_stroke);
        }
        // A dashed circle of radius 50 around (120, 165): the pattern runs
        // on over the closing segment.
        tuk::ellipse ring(120, 165, 50, 50);
        tuk::conv_dash<tuk::ellipse> dashed_ring(ring);
        dashed_ring.add_dash(14, 7);
        dashed_ring.dash_start(3.5);
        tuk::conv_stroke<tuk::conv_dash<tuk::ellipse>> ring_outline(dashed_ring);
        ring_outline.width(6);
        ring_outline.line_cap(tuk::cap_round);
        out.fill(ring_outline, guide);

        // Ellipses: one filled, one stroked.
        tuk::ellipse flat(300, 45, 50, 25);
        out.fill(flat, wide_stroke);
        tuk::ellipse tall(300, 112, 20, 32);
        tuk::conv_stroke<tuk::ellipse> tall_outline(tall);
        tall_outline.width(5);
        out.fill(tall_outline, wide_stroke);

        // Rounded rectangles: corners of their own radii (0 and 8 at the
        // smaller y, the top of this y-down picture, then 24 and 12);
        // and radii of 30 on a 40-wide square, normalised to 20: a circle.
        tuk::rounded_rect card(250, 175, 340, 225, 0);
        card.radius(0, 8, 24, 12);
        out.fill(card, wide_stroke);
        tuk::rounded_rect pill(360, 180, 400, 220, 30);
        pill.normalize_radius();
        tuk::conv_stroke<tuk::rounded_rect> pill_outline(pill);
        pill_outline.width(4);
        out.fill(pill_outline, guide);

        // An icon as SVG path data (a gear with a hole), 24 units across,
        // drawn 4.5 times as large.
        tuk::path_storage gear;
        tuk::parse_svg_path(
            "M19.14 12.94c.04-.3.06-.61.06-.94 0-.32-.02-.64-.07-.94l2.03-1.58a.49.49 0 0"
            "0.12-.61l-1.92-3.32a.488.488 0 00-.59-.22l-2.39.96c-.5-.38-1.03-.7-1.62-.94l-.36"
            "-2.54a.484.484 0 00-.48-.41h-3.84c-.24 0-.43.17-.47.41l-.36 2.54c-.59.24-1.13.57"
            "-1.62.94l-2.39-.96c-.22-.08-.47 0-.59.22L2.74 8.87c-.12.21-.08.47.12.61l2.03 1.58"
            "c-.05.3-.09.63-.09.94s.02.64.07.94l-2.03 1.58a.49.49 0 00-.12.61l1.92 3.32c.12.22"
            ".37.29.59.22l2.39-.96c.5.38 1.03.7 1.62.94l.36 2.54c.05.24.24.41.48.41h3.84c.24 0"
            " .44-.17.47-.41l.36-2.54c.59-.24 1.13-.56 1.62-.94l2.39.96c.22.08.47 0 .59-.22l1."
            "92-3.32c.12-.22.07-.47-.12-.61l-2.01-1.58zM12 15.6c-1.98 0-3.6-1.62-3.6-3.6s1.62-"
            "3.6 3.6-3.6 3.6 1.62 3.6 3.6-1.62 3.6-3.6 3.6z",
            gear);
        tuk::trans_affine placement(4.5, 0, 0, 4.5, 358, 10);
        tuk::conv_transform<tuk::path_storage> placed(gear, placement);
        tuk::conv_curve<tuk::conv_transform<tuk::path_storage>> gear_lines(placed);
        out.fill(gear_lines, wide_stroke);

        out.label("conv_dash", 20, 232);
        out.label("ellipse", 275, 165);
        out.label("rounded_rect", 250, 238, 9.0);
        out.label("parse_svg_path", 370, 160, 9.0);
    }
}

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : ".";
    if(!folder.empty() && folder.back() != '/') folder += '/';

    struct page_t
    {
        const char* file_name;
        void (*draw)(picture&);
    };
    const page_t pages[] = {{"joins.png", draw_joins},   {"caps.png", draw_caps}, {"arcs.png", draw_arcs},
                            {"curves.png", draw_curves}, {"text.png", draw_text}, {"spline.png", draw_spline},
                            {"paths.png", draw_paths}};
    for(const page_t& page : pages)
    {
        picture out;
        page.draw(out);
        if(!out.save(folder + page.file_name)) return 1;
        std::printf("wrote %s%s\n", folder.c_str(), page.file_name);
    }
    if(!draw_operators(folder + "operators.png")) return 1;
    std::printf("wrote %soperators.png\n", folder.c_str());
    return 0;
}
