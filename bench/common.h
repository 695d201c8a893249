// Shared pieces of the benchmark programs: the 800 x 400 B, G, R target
// buffer, the shapes every renderer draws (generated from fixed seeds, so
// that every run and every renderer sees exactly the same geometry), the
// per-pixel blend that the peer renderers' span callbacks use, and an
// optional picture dump for checking by eye that all renderers draw the
// same thing.
//
// Coordinates are in pixels, x to the right and y downwards: row y of every
// buffer here is the y-th row in memory.
#ifndef TUK_BENCH_COMMON_H
#define TUK_BENCH_COMMON_H

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "png_io.h"
#include "tuk_basics.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"

#if TUK_BENCH_PEERS
#include <cairo.h>
#endif

// Keeps each renderer's draw() a function of its own, so that a profiler
// or an instruction counter can attribute the work of one drawing to it.
#define TUK_BENCH_NOINLINE __attribute__((noinline))

namespace tuk_bench
{
    constexpr unsigned buffer_width    = 800;
    constexpr unsigned buffer_height   = 400;
    constexpr unsigned bytes_per_pixel = 3;
    constexpr int buffer_stride        = int(buffer_width * bytes_per_pixel);

    constexpr double pi = 3.141592653589793;

    // The colour every benchmark draws with, channels 0..255.
    struct colour
    {
        unsigned r, g, b, a;
    };
    constexpr colour fill_colour = {20, 60, 180, 255};

    // The target: B, G, R bytes, rows top-down, no padding.
    struct bgr_buffer
    {
        std::vector<unsigned char> bytes =
            std::vector<unsigned char>(size_t(buffer_height) * buffer_stride, 255);

        unsigned char* row(int y) { return bytes.data() + size_t(y) * buffer_stride; }
        void clear_white() { std::memset(bytes.data(), 255, bytes.size()); }

        // Pixels that are no longer white: what a shape drawn once onto a
        // white buffer touched.
        unsigned long touched_pixels() const
        {
            unsigned long n = 0;
            for(size_t i = 0; i < bytes.size(); i += 3)
            {
                if(bytes[i] != 255 || bytes[i + 1] != 255 || bytes[i + 2] != 255) ++n;
            }
            return n;
        }
    };

    // The blend of one pixel with a coverage value, the same arithmetic the
    // library's B, G, R pixel format uses, so that peer span callbacks do the
    // same work per pixel and produce comparable pictures.
    inline void blend_bgr_pixel(unsigned char* p, const colour& c, unsigned cover)
    {
        unsigned alpha = (c.a * (cover + 1)) >> 8;
        if(alpha == 255)
        {
            p[0] = (unsigned char)c.b;
            p[1] = (unsigned char)c.g;
            p[2] = (unsigned char)c.r;
            return;
        }
        p[0] = (unsigned char)(p[0] + (((int(c.b) - int(p[0])) * int(alpha)) >> 8));
        p[1] = (unsigned char)(p[1] + (((int(c.g) - int(p[1])) * int(alpha)) >> 8));
        p[2] = (unsigned char)(p[2] + (((int(c.r) - int(p[2])) * int(alpha)) >> 8));
    }

    // The channels are copied into locals first: stores through a byte
    // pointer may alias anything, so the compiler would otherwise reload the
    // colour for every pixel.
    inline void blend_bgr_run(unsigned char* p, int len, const colour& c, unsigned cover)
    {
        unsigned alpha = (c.a * (cover + 1)) >> 8;
        if(alpha == 0) return;
        const unsigned char r = (unsigned char)c.r, g = (unsigned char)c.g, b = (unsigned char)c.b;
        if(alpha == 255)
        {
            for(int i = 0; i < len; ++i, p += 3)
            {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
            return;
        }
        const int a = int(alpha);
        for(int i = 0; i < len; ++i, p += 3)
        {
            p[0] = (unsigned char)(p[0] + (((int(b) - int(p[0])) * a) >> 8));
            p[1] = (unsigned char)(p[1] + (((int(g) - int(p[1])) * a) >> 8));
            p[2] = (unsigned char)(p[2] + (((int(r) - int(p[2])) * a) >> 8));
        }
    }

    // ---- shapes ---------------------------------------------------------

    struct point
    {
        double x, y;
    };

    // Closed polygons: contour k holds points [contour_start(k), ends[k]).
    struct polygon_set
    {
        std::vector<point> points;
        std::vector<unsigned> ends;

        unsigned contour_start(size_t k) const { return k == 0 ? 0 : ends[k - 1]; }
    };

    // Twice the signed area of a polygon, by the shoelace formula.
    inline double shoelace2(const point* p, size_t n)
    {
        double s = 0;
        for(size_t i = 0; i < n; ++i)
        {
            const point& a = p[i];
            const point& b = p[(i + 1) % n];
            s += a.x * b.y - b.x * a.y;
        }
        return s;
    }

    // Total covered area of a set of simple, non-overlapping polygons.
    inline double total_area(const polygon_set& shape)
    {
        double area = 0;
        for(size_t k = 0; k < shape.ends.size(); ++k)
        {
            unsigned start = shape.contour_start(k);
            area += std::fabs(shoelace2(shape.points.data() + start, shape.ends[k] - start)) * 0.5;
        }
        return area;
    }

    // A star of `vertices` points (half of them tips) around the buffer's
    // centre, alternating between an outer and an inner radius: many thin
    // spikes, so most pixels along its rim are edge pixels.
    inline polygon_set make_star(unsigned vertices = 1000, double outer = 190.0, double inner = 95.0)
    {
        polygon_set s;
        const double cx = buffer_width * 0.5, cy = buffer_height * 0.5;
        for(unsigned i = 0; i < vertices; ++i)
        {
            double r = (i & 1) ? inner : outer;
            double a = 2.0 * pi * i / vertices;
            s.points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        s.ends.push_back(vertices);
        return s;
    }

    // A circle of radius 100 pixels, approximated by `segments` chords.
    inline polygon_set make_circle(unsigned segments = 256, double radius = 100.0)
    {
        polygon_set s;
        const double cx = buffer_width * 0.5 + 0.3, cy = buffer_height * 0.5 + 0.7;
        for(unsigned i = 0; i < segments; ++i)
        {
            double a = 2.0 * pi * i / segments;
            s.points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
        }
        s.ends.push_back(segments);
        return s;
    }

    // Uniform doubles in [lo, hi) from a fixed-seed generator; the mapping is
    // written out so that the sequence is the same with every standard
    // library.
    class random_source
    {
    public:
        explicit random_source(std::uint32_t seed) : m_engine(seed) {}
        double uniform(double lo, double hi) { return lo + (hi - lo) * (double(m_engine()) / 4294967296.0); }

    private:
        std::mt19937 m_engine;
    };

    // `count` triangles, each inside a size x size pixel square placed at
    // random in the buffer, one contour each; they overlap each other at random.
    inline polygon_set make_triangles(unsigned count = 10000, std::uint32_t seed = 20261221,
                                      double size = 16.0)
    {
        polygon_set s;
        random_source rnd(seed);
        for(unsigned i = 0; i < count; ++i)
        {
            double ox = rnd.uniform(-size / 4, buffer_width - size * 0.75);
            double oy = rnd.uniform(-size / 4, buffer_height - size * 0.75);
            for(int k = 0; k < 3; ++k)
            {
                s.points.push_back({ox + rnd.uniform(0.0, size), oy + rnd.uniform(0.0, size)});
            }
            s.ends.push_back(unsigned(s.points.size()));
        }
        return s;
    }

    // A random walk of `count` vertices, steps of 2 to 12 pixels in a random
    // direction, kept inside the buffer by reflection at its borders: a long
    // freehand-like line with joins at every angle, reversals included.
    inline std::vector<point> make_random_polyline(unsigned count = 10000, std::uint32_t seed = 7654321)
    {
        std::vector<point> line;
        random_source rnd(seed);
        const double margin = 10.0;
        double x = buffer_width * 0.5, y = buffer_height * 0.5;
        for(unsigned i = 0; i < count; ++i)
        {
            line.push_back({x, y});
            double a   = rnd.uniform(0.0, 2.0 * pi);
            double len = rnd.uniform(2.0, 12.0);
            x += len * std::cos(a);
            y += len * std::sin(a);
            if(x < margin) x = 2 * margin - x;
            if(x > buffer_width - margin) x = 2 * (buffer_width - margin) - x;
            if(y < margin) y = 2 * margin - y;
            if(y > buffer_height - margin) y = 2 * (buffer_height - margin) - y;
        }
        return line;
    }

    // An Archimedean spiral of `count` vertices and `turns` turns around the
    // buffer's centre, radius growing from 4 to 190 pixels: short segments
    // turning by small angles, like a smoothed curve.
    inline std::vector<point> make_spiral(unsigned count = 10000, double turns = 12.0)
    {
        std::vector<point> line;
        const double cx = buffer_width * 0.5, cy = buffer_height * 0.5;
        for(unsigned i = 0; i < count; ++i)
        {
            double t = double(i) / (count - 1);
            double a = 2.0 * pi * turns * t;
            double r = 4.0 + 186.0 * t;
            line.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        return line;
    }

    // ---- reporting and pictures --------------------------------------------

    // Rates per second in the benchmark's output: `pixels` rendered pixels
    // per iteration and `items` (shapes or vertices) per iteration.
    inline void report_rates(benchmark::State& state, double pixels, double items, const char* item_name)
    {
        state.counters["pixels/s"] =
            benchmark::Counter(pixels * double(state.iterations()), benchmark::Counter::kIsRate);
        if(items > 0)
        {
            state.counters[item_name] =
                benchmark::Counter(items * double(state.iterations()), benchmark::Counter::kIsRate);
        }
    }

    // When the environment variable TUK_BENCH_PICTURES names a directory,
    // every benchmark writes its picture of one drawing there, so that the
    // renderers' results can be compared by eye.
    inline const char* picture_dir() { return std::getenv("TUK_BENCH_PICTURES"); }

    // True the first time it is asked about a name: the benchmark library
    // runs a benchmark function several times while it sizes the iteration
    // count, and a picture is needed only once.
    inline bool first_run(const std::string& name)
    {
        static std::set<std::string> seen;
        return seen.insert(name).second;
    }

    inline void save_picture(const std::string& name, const bgr_buffer& buf)
    {
        const char* dir = picture_dir();
        if(!dir) return;
        std::string base = name;
        for(char& c : base)
            if(c == '/' || c == ':') c = '_';
        std::string file = std::string(dir) + "/" + base + ".png";
        tuk_test::write_bgr24_png(file, buf.bytes.data(), buffer_width, buffer_height, buffer_stride, false);
    }

    // How far two pictures are apart: the largest difference of one channel,
    // the pixels that differ at all and those that differ by more than 16
    // levels in some channel. Printed beside the pictures so that the
    // renderers can be checked for drawing the same thing.
    inline void print_difference(const std::string& what, const bgr_buffer& a, const bgr_buffer& b)
    {
        int max_diff            = 0;
        unsigned long differing = 0, far_off = 0;
        for(size_t i = 0; i < a.bytes.size(); i += 3)
        {
            int d = 0;
            for(int k = 0; k < 3; ++k)
            {
                int v = std::abs(int(a.bytes[i + k]) - int(b.bytes[i + k]));
                if(v > d) d = v;
            }
            if(d > max_diff) max_diff = d;
            if(d > 0) ++differing;
            if(d > 16) ++far_off;
        }
        std::fprintf(stderr, "%s: max channel difference %d, %lu pixels differ, %lu by more than 16\n",
                     what.c_str(), max_diff, differing, far_off);
    }

    // tuk's pipeline over a bgr_buffer, drawing in one colour: the buffer's
    // rows (top-down, or bottom-up as the demo's frame buffer), the pixel
    // format, the renderers, and the rasterizer and scanline kept from one
    // drawing to the next.
    class tuk_target
    {
    public:
        using pixfmt_type = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
        using base_type   = tuk::renderer_base<pixfmt_type>;

        tuk_target(bgr_buffer& buffer, const tuk::rgba8& colour, bool bottom_up = false) :
                m_pixfmt(attached(m_rbuf, buffer, bottom_up)), m_base(m_pixfmt), m_solid(m_base),
                m_buffer(&buffer)
        {
            m_solid.color(colour);
        }

        // What the drawings made.
        void picture(bgr_buffer& out) const { out = *m_buffer; }

        template <class VertexSource> void draw(VertexSource& source, unsigned path_id = 0)
        {
            m_ras.reset();
            m_ras.add_path(source, path_id);
            tuk::render_scanlines(m_ras, m_sl, m_solid);
        }

    private:
        // The rows are attached before the pixel format and renderer_base
        // are built: renderer_base takes its clip box from the size then.
        static tuk::row_ptr_cache<unsigned char>& attached(tuk::row_ptr_cache<unsigned char>& rbuf,
                                                           bgr_buffer& buffer, bool bottom_up)
        {
            rbuf.attach(buffer.bytes.data(), buffer_width, buffer_height,
                        bottom_up ? -buffer_stride : buffer_stride);
            return rbuf;
        }

        tuk::row_ptr_cache<unsigned char> m_rbuf;
        pixfmt_type m_pixfmt;
        base_type m_base;
        tuk::renderer_scanline_aa_solid<base_type> m_solid;
        tuk::rasterizer_scanline_aa<1, 8> m_ras;
        tuk::scanline_p<unsigned char, short> m_sl;
        bgr_buffer* m_buffer;
    };

    // The same pipeline over a premultiplied B, G, R, A buffer of its own
    // (the layout of Cairo's ARGB32), white and opaque at the start; the
    // B, G, R buffer handed in is not drawn into.
    class tuk_bgra32_pre_target
    {
    public:
        using pixfmt_type = tuk::pixfmt_bgra32_pre;
        using base_type   = tuk::renderer_base<pixfmt_type>;

        tuk_bgra32_pre_target(bgr_buffer&, const tuk::rgba8& colour) :
                m_bytes(size_t(buffer_width) * buffer_height * 4, 255),
                m_rbuf(m_bytes.data(), buffer_width, buffer_height, int(buffer_width * 4)), m_pixfmt(m_rbuf),
                m_base(m_pixfmt), m_solid(m_base)
        {
            m_solid.color(colour);
        }

        template <class VertexSource> void draw(VertexSource& source, unsigned path_id = 0)
        {
            m_ras.reset();
            m_ras.add_path(source, path_id);
            tuk::render_scanlines(m_ras, m_sl, m_solid);
        }

        // The B, G, R of the pixels (all opaque).
        void picture(bgr_buffer& out) const
        {
            for(size_t i = 0; i < size_t(buffer_width) * buffer_height; ++i)
                for(int c = 0; c < 3; ++c) out.bytes[i * 3 + size_t(c)] = m_bytes[i * 4 + size_t(c)];
        }

    private:
        std::vector<unsigned char> m_bytes;
        tuk::row_ptr_cache<unsigned char> m_rbuf;
        pixfmt_type m_pixfmt;
        base_type m_base;
        tuk::renderer_scanline_aa_solid<base_type> m_solid;
        tuk::rasterizer_scanline_aa<1, 8> m_ras;
        tuk::scanline_p<unsigned char, short> m_sl;
    };

    inline tuk::rgba8 to_rgba8(const colour& c) { return tuk::rgba8(c.r, c.g, c.b, c.a); }

    // Reads a vertex source to its end; the number of vertices it gave.
    template <class Source> unsigned long count_vertices(Source& source)
    {
        double x, y;
        unsigned long n = 0;
        source.rewind(0);
        while(!tuk::is_stop_cmd(source.vertex(&x, &y))) ++n;
        return n;
    }

    // One drawing of a case onto a white buffer, by any of the renderers'
    // drawers (set_case, draw, picture), and the picture it made.
    template <class Drawer, class Case> bgr_buffer draw_once(const Case& c)
    {
        bgr_buffer target;
        Drawer drawer(target);
        drawer.set_case(c);
        drawer.draw();
        bgr_buffer picture;
        drawer.picture(picture);
        return picture;
    }

    // Cairo's RGB24 layout (one 32-bit x, R, G, B word per pixel) turned into
    // a B, G, R buffer for pictures and pixel counts.
    inline void xrgb32_to_bgr(const unsigned char* data, int stride, bgr_buffer& out)
    {
        for(unsigned y = 0; y < buffer_height; ++y)
        {
            const std::uint32_t* src = reinterpret_cast<const std::uint32_t*>(data + size_t(y) * stride);
            unsigned char* dst       = out.row(int(y));
            for(unsigned x = 0; x < buffer_width; ++x, dst += 3)
            {
                std::uint32_t v = src[x];
                dst[0]          = (unsigned char)(v & 0xFF);
                dst[1]          = (unsigned char)((v >> 8) & 0xFF);
                dst[2]          = (unsigned char)((v >> 16) & 0xFF);
            }
        }
    }

#if TUK_BENCH_PEERS
    // What a Cairo image surface shows, as a B, G, R buffer (RGB24, or
    // ARGB32 holding opaque pixels: the alpha byte is dropped).
    inline void cairo_picture(cairo_surface_t* surface, bgr_buffer& out)
    {
        cairo_surface_flush(surface);
        xrgb32_to_bgr(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), out);
    }
#endif
}

#endif
