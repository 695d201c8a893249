/// \file
/// Rendering of a large target in row bands on several threads. A scene
/// records filled shapes in painting order (contours of vertices in pixels,
/// a fill rule and a colour each); a band_renderer cuts the target into
/// bands of rows and lets an executor render the bands at the same time,
/// each with its own rasterizer into its own rows. The picture is byte for
/// byte the one a single rasterizer_scanline_aa gives when the same shapes
/// are added one by one with the clip box set to the target (0, 0, width,
/// height) and rendered in the same order, whatever the number of threads
/// and bands.
///
/// Why the bands are exact: the rasterizer's clip box cannot cut a shape at
/// a band's top and bottom rows, because a clipped edge starts its walk
/// again at a crossing point rounded to 1/256 pixel, and the pixels of the
/// band's first and last rows may then come out one level apart. Instead
/// every band keeps the edges whole: it walks each edge that reaches its
/// rows with the rasterizer's own steps and pieces, but adds only the
/// pieces of its rows to its pixels (the rows before it are skipped in one
/// exact step), so each pixel's sums are those of the unbanded walk. The
/// edges of a contour between two runs that reach the band lie wholly
/// above or below it and add nothing there: they are not walked. The
/// band's pixels live in a dense accumulator of the band's rows (64-bit
/// sums and one occupancy bit per pixel), swept shape by shape straight
/// into the target with the rasterizer's coverage rule, runs and spans. A
/// shape with a vertex outside the target goes to every band it reaches
/// whole, through a rasterizer clipped to the target as the single
/// rasterizer is, and only the band's rows of it are swept.
///
/// Edges are bucketed once per frame, in parallel: the edges of the scene
/// are cut into as many chunks as there are bands and each chunk lists, for
/// every band, the runs of its edges that reach it. A band then visits only
/// the shapes and the edges that reach it.
///
/// No thread is started behind the caller's back: the threads are those of
/// the executor the caller passes to render(). An executor is any object
/// with a member `run(count, fn)` that calls `fn(i)` once for every i in
/// 0 .. count - 1, in any order and on any of its threads, and returns when
/// all calls have returned. serial_executor runs them on the calling
/// thread; thread_pool keeps a few threads of its own (started when the
/// caller constructs it, joined when the caller destroys it). Programs that
/// construct a thread_pool link the platform's thread library (in CMake:
/// Threads::Threads).
#ifndef TUK_PARALLEL_RENDER_H
#define TUK_PARALLEL_RENDER_H

#include "tuk_basics.h"
#include "tuk_raster_units.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_rendering_buffer.h"

#include <atomic>
#include <cassert>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tuk
{
    /// The executor that runs every call on the calling thread, in order.
    class serial_executor
    {
    public:
        /// Calls fn(0), fn(1), ..., fn(count - 1).
        template <class Fn> void run(unsigned count, Fn&& fn)
        {
            for(unsigned i = 0; i < count; ++i) fn(i);
        }
    };

    /// A small pool of threads that the caller owns: `threads` in all, the
    /// calling thread of run() being one of them, so threads - 1 are started
    /// by the constructor and joined by the destructor. run() hands out the
    /// indices one at a time, so that quick calls leave their thread free for
    /// the next index. One run() at a time: the pool is not reentrant.
    class thread_pool
    {
    public:
        /// Starts threads - 1 threads (none for 0 or 1).
        explicit thread_pool(unsigned threads)
        {
            for(unsigned i = 1; i < threads; ++i) m_threads.emplace_back([this] { serve(); });
        }
        thread_pool(const thread_pool&)            = delete;
        thread_pool& operator=(const thread_pool&) = delete;
        /// Stops and joins the threads.
        ~thread_pool()
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stopping = true;
            }
            m_wake.notify_all();
            for(std::thread& t : m_threads) t.join();
        }

        /// The threads that run calls: the started ones and the caller's.
        unsigned threads() const { return unsigned(m_threads.size()) + 1; }

        /// Calls fn(i) for every i in 0 .. count - 1 on the pool's threads and
        /// the calling thread; returns when every call has returned.
        template <class Fn> void run(unsigned count, Fn&& fn)
        {
            if(count == 0) return;
            if(m_threads.empty() || count == 1)
            {
                for(unsigned i = 0; i < count; ++i) fn(i);
                return;
            }
            using fn_type = typename std::remove_reference<Fn>::type;
            job j;
            j.call    = [](void* context, unsigned i) { (*static_cast<fn_type*>(context))(i); };
            j.context = const_cast<void*>(static_cast<const void*>(&fn));
            j.count   = count;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_job = j;
                m_next.store(0, std::memory_order_relaxed);
                m_busy = unsigned(m_threads.size());
                ++m_generation;
            }
            m_wake.notify_all();
            work(j);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_done.wait(lock, [this] { return m_busy == 0; });
        }

    private:
        // One run(): the calls, as a plain function over the caller's callable.
        struct job
        {
            void (*call)(void*, unsigned) = nullptr;
            void* context                 = nullptr;
            unsigned count                = 0;
        };

        void work(const job& j)
        {
            for(;;)
            {
                const unsigned i = m_next.fetch_add(1, std::memory_order_relaxed);
                if(i >= j.count) return;
                j.call(j.context, i);
            }
        }

        void serve()
        {
            unsigned long long seen = 0;
            for(;;)
            {
                job j;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
                    if(m_stopping) return;
                    seen = m_generation;
                    j    = m_job;
                }
                work(j);
                std::lock_guard<std::mutex> lock(m_mutex);
                if(--m_busy == 0) m_done.notify_one();
            }
        }

        std::vector<std::thread> m_threads;
        std::mutex m_mutex;
        std::condition_variable m_wake, m_done;
        job m_job;                           // the current run's calls
        std::atomic<unsigned> m_next{0};     // the next index to hand out
        unsigned m_busy                 = 0; // started threads still in the current run
        unsigned long long m_generation = 0; // counts the runs
        bool m_stopping                 = false;
    };

    /// Filled shapes in painting order for a band_renderer: each shape is a
    /// set of contours in pixel coordinates with a fill rule and a colour, as
    /// they would go through add_vertex of a rasterizer. The memory only grows:
    /// reset() keeps it for the next frame.
    template <class Color> class scene
    {
    public:
        /// The colour of a shape.
        using color_type = Color;

        /// A scene for a target of width x height pixels.
        scene(unsigned width, unsigned height) : m_width(width), m_height(height)
        {
            for(unsigned i = 0; i < 256; ++i) m_gamma[i] = static_cast<std::uint8_t>(i);
        }

        /// Target width in pixels.
        unsigned width() const { return m_width; }
        /// Target height in pixels.
        unsigned height() const { return m_height; }

        /// Forgets every shape; keeps the memory and the gamma table.
        void reset()
        {
            m_points.clear();
            m_far_points.clear();
            m_contours.clear();
            m_shapes.clear();
            m_open = false;
        }

        /// Loads the gamma table every shape is swept with, as
        /// rasterizer_scanline_aa::gamma does.
        template <class GammaF> void gamma(const GammaF& f)
        {
            // The rasterizer's own rounding of each entry.
            for(unsigned i = 0; i < 256; ++i)
                m_gamma[i] = static_cast<std::uint8_t>(detail::gamma_entry(f(double(i) / 255), 255));
            m_gamma_linear = true;
            for(unsigned i = 0; i < 256; ++i) m_gamma_linear = m_gamma_linear && m_gamma[i] == i;
        }
        /// The gamma table's alpha for a coverage 0 .. 255.
        unsigned gamma_at(unsigned cover) const { return m_gamma[cover & 255]; }

        /// Starts a shape of colour c and fill rule rule; the vertices that
        /// follow belong to it.
        void begin_shape(const color_type& c, fill_rule_e rule = fill_rule_non_zero)
        {
            end_contour();
            shape_rec s;
            s.colour        = c;
            s.rule          = rule;
            s.first_contour = unsigned(m_contours.size());
            s.first_point   = unsigned(m_points.size());
            m_shapes.push_back(s);
            m_open = false;
        }

        /// Adds a vertex in pixels with its path command to the current shape,
        /// as rasterizer_scanline_aa::add_vertex takes it: move_to starts a
        /// contour, line_to (and curve vertices) continue it, end_poly with
        /// close closes it, a vertex that is not finite is ignored. A line_to
        /// after a close starts a contour at the closed one's first point, as
        /// the rasterizer continues it; one before any move_to starts a contour.
        void add_vertex(double x, double y, unsigned cmd)
        {
            if(m_shapes.empty()) begin_shape(color_type());
            if(is_close_cmd(cmd))
            {
                if(m_open) end_contour();
                return;
            }
            if(!is_vertex_cmd(cmd) || !std::isfinite(x) || !std::isfinite(y)) return;
            if(is_move_to_cmd(cmd) || (!m_open && m_contours.size() == m_shapes.back().first_contour))
                start_contour(x, y);
            else
            {
                if(!m_open)
                {
                    // Continued after a close: from the closed contour's first point.
                    const contour_rec& closed = m_contours.back();
                    start_contour(closed.start_x, closed.start_y);
                }
                add_point(x, y);
            }
        }

        /// Adds every vertex of the source's path path_id to a new shape.
        template <class VertexSource>
        void add_path(VertexSource& source, unsigned path_id, const color_type& c,
                      fill_rule_e rule = fill_rule_non_zero)
        {
            begin_shape(c, rule);
            source.rewind(path_id);
            double x, y;
            unsigned cmd;
            while(!is_stop_cmd(cmd = source.vertex(&x, &y))) add_vertex(x, y, cmd);
            end_contour();
        }

        /// Shapes recorded.
        unsigned shape_count() const { return unsigned(m_shapes.size()); }
        /// Vertices recorded.
        unsigned vertex_count() const { return unsigned(m_points.size()); }
        /// The colour of shape i (i < shape_count()).
        const color_type& colour(unsigned i) const { return m_shapes[i].colour; }
        /// The fill rule of shape i (i < shape_count()).
        fill_rule_e rule(unsigned i) const { return m_shapes[i].rule; }

        /// Adds the contours of shape i (i < shape_count()) to a rasterizer
        /// as its add_vertex would have taken the shape's vertices: a contour
        /// starts with add_vertex of its first vertex in pixels, the others
        /// follow as the subpixel vertices recorded (what add_vertex makes
        /// of a vertex near the target) or, far from it, in pixels again,
        /// and every contour is closed. The rasterizer's clip box, fill rule
        /// and gamma are left as they are: with the clip box set to the
        /// target and after reset(), the rasterizer then holds the cells a
        /// single rasterizer fed the shape's vertices holds.
        template <class Rasterizer> void add_shape_to(unsigned i, Rasterizer& ras) const
        {
            const shape_rec& sh = m_shapes[i];
            const unsigned contour_end =
                i + 1 < m_shapes.size() ? m_shapes[i + 1].first_contour : unsigned(m_contours.size());
            const point_rec* pts     = m_points.data();
            const far_point_rec* far = m_far_points.data();
            const size_t far_count   = m_far_points.size();
            // The doubles of far vertices and their neighbours, in order.
            size_t f = 0;
            {
                size_t lo = 0, hi = far_count;
                while(lo < hi)
                {
                    const size_t mid = (lo + hi) / 2;
                    if(far[mid].index < sh.first_point)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                f = lo;
            }
            for(unsigned k = sh.first_contour; k < contour_end; ++k)
            {
                const contour_rec& c = m_contours[k];
                ras.add_vertex(c.start_x, c.start_y, cmd_move_to);
                while(f < far_count && far[f].index <= c.first) ++f;
                for(unsigned v = c.first + 1; v < c.first + c.count; ++v)
                {
                    if(f < far_count && far[f].index == v)
                    {
                        ras.add_vertex(far[f].x, far[f].y, cmd_line_to);
                        ++f;
                    }
                    else
                        ras.line_to(pts[v].x, pts[v].y);
                }
                ras.close_polygon();
            }
        }

    private:
        template <class PixFmt> friend class band_renderer;

        struct point_rec
        {
            int x, y; // subpixels, as the rasterizer converts them
        };
        // A vertex the far cut of a rasterizer may see: outside the target
        // by more than far_margin pixels, or beside such a vertex. Kept in
        // doubles, in the order of the vertices.
        struct far_point_rec
        {
            unsigned index;
            double x, y;
        };
        struct contour_rec
        {
            unsigned first, count;   // its vertices in m_points
            double start_x, start_y; // its first vertex in pixels
            bool start_far;          // the first vertex is far
        };
        struct shape_rec
        {
            color_type colour;
            fill_rule_e rule;
            unsigned first_contour, first_point;
            int min_x = 0, min_y = 0, max_x = -1, max_y = -1; // bounds of the vertices, subpixels
            bool has_far = false;                             // some vertex is far
        };

        // Inside the target by at least this margin no rasterizer cuts an
        // edge in doubles (it does so 1024 pixels out).
        static constexpr double far_margin = 512.0;

        bool is_far(double x, double y) const
        {
            return x < -far_margin || y < -far_margin || x > m_width + far_margin ||
                   y > m_height + far_margin;
        }

        void start_contour(double x, double y)
        {
            end_contour();
            contour_rec c;
            c.first     = unsigned(m_points.size());
            c.count     = 0;
            c.start_x   = x;
            c.start_y   = y;
            c.start_far = is_far(x, y);
            m_contours.push_back(c);
            m_open = true;
            add_point(x, y);
        }

        void add_point(double x, double y)
        {
            const int sx         = rasterizer_scanline_aa<>::to_subpixel(x),
                      sy         = rasterizer_scanline_aa<>::to_subpixel(y);
            shape_rec& s         = m_shapes.back();
            const unsigned index = unsigned(m_points.size());
            if(index == s.first_point)
            {
                s.min_x = s.max_x = sx;
                s.min_y = s.max_y = sy;
            }
            else
            {
                if(sx < s.min_x) s.min_x = sx;
                if(sx > s.max_x) s.max_x = sx;
                if(sy < s.min_y) s.min_y = sy;
                if(sy > s.max_y) s.max_y = sy;
            }
            const bool far = is_far(x, y);
            contour_rec& c = m_contours.back();
            if(c.count > 0)
            {
                // The previous vertex's doubles are needed on either side of a far one.
                if(far && !last_is_kept(index - 1)) m_far_points.push_back({index - 1, m_last_x, m_last_y});
                if(far || m_last_far || c.start_far) m_far_points.push_back({index, x, y});
            }
            else if(far)
                m_far_points.push_back({index, x, y});
            if(far) s.has_far = true;
            m_points.push_back({sx, sy});
            ++c.count;
            m_last_x   = x;
            m_last_y   = y;
            m_last_far = far;
        }

        bool last_is_kept(unsigned index) const
        {
            return !m_far_points.empty() && m_far_points.back().index == index;
        }

        // A contour whose first vertex is far keeps every vertex in doubles
        // (add_point): its closing edge leaves from the last one.
        void end_contour() { m_open = false; }

        unsigned m_width, m_height;
        std::vector<point_rec> m_points;
        std::vector<far_point_rec> m_far_points;
        std::vector<contour_rec> m_contours;
        std::vector<shape_rec> m_shapes;
        std::uint8_t m_gamma[256] = {};
        bool m_gamma_linear       = true;  // m_gamma[i] == i for every i
        bool m_open               = false; // the last contour takes more vertices
        double m_last_x = 0, m_last_y = 0; // the last vertex added, pixels
        bool m_last_far = false;
    };

    namespace detail
    {

        // One pixel of a band: the sums of the pieces of edges in it, in 64
        // bits, so that no number of edges through one pixel overflows them.
        struct band_cell
        {
            long long cover, area;
        };

        // The pixels of one band summed in place: one band_cell per pixel of
        // the band's rows (columns 0 .. width - 1) and one occupancy bit per
        // pixel. Edges are walked straight into it, with the rasterizer's
        // steps and pieces but only in the band's rows (the rows before the
        // band skipped in one step), so that every pixel's sums are those
        // of the unbanded walk; the sweep visits the set bits only and
        // clears every pixel it reads. The storage only grows; between
        // shapes it is all zero.
        class band_accumulator
        {
        public:
            // Rows top .. bottom of width columns from now on.
            void layout(unsigned width, int top, int bottom)
            {
                m_width        = width;
                m_words        = (width + 63) / 64;
                m_top          = top;
                m_bottom       = bottom;
                const size_t n = size_t(bottom - top + 1);
                if(m_cells.size() < n * width) m_cells.resize(n * width);
                if(m_bits.size() < n * m_words) m_bits.resize(n * m_words);
                if(m_covers.size() < width + 2) m_covers.resize(width + 2);
            }

            // The pieces of the edge from (x1, y1) to (x2, y2), subpixels,
            // that lie in the band's rows. Columns must lie in 0 .. width - 1.
            void edge(int x1, int y1, int x2, int y2)
            {
                // An edge inside one pixel: one piece.
                if(((x1 ^ x2) | (y1 ^ y2)) >> subpixel_shift == 0)
                {
                    const int ey = y1 >> subpixel_shift;
                    if(!in_band(ey)) return;
                    at_row(ey);
                    const int fx1 = x1 & subpixel_mask, fx2 = x2 & subpixel_mask, delta = y2 - y1;
                    add(x1 >> subpixel_shift, delta, (fx1 + fx2) * delta);
                    return;
                }
                wide(x1, y1, x2, y2);
            }

            // Sweeps rows y1 .. y2 of the band, columns x1 .. x2 (all the
            // shape's pixels), into pf in colour c: the rasterizer's row
            // sweep and its runs and spans, pixel for pixel.
            template <bool EvenOdd, bool Gamma, class PixFmt>
            void sweep(PixFmt& pf, const typename PixFmt::color_type& c, const std::uint8_t* gamma, int y1,
                       int y2, int x1, int x2)
            {
                constexpr long long cover_to_area = 2 * subpixel_scale;
                unsigned char* const covers       = m_covers.data();
                const unsigned w1 = unsigned(x1) >> 6, w2 = unsigned(x2) >> 6;
                for(int y = y1; y <= y2; ++y)
                {
                    const size_t row                   = size_t(y - m_top);
                    band_cell* const pixels            = m_cells.data() + row * m_width;
                    unsigned long long* const row_bits = m_bits.data() + row * m_words;
                    long long cover                    = 0;
                    int x             = 0x7FFFFFFF; // the first pixel after the last one swept
                    int span_x        = 0;
                    unsigned span_len = 0;
                    for(unsigned w = w1; w <= w2; ++w)
                    {
                        unsigned long long b = row_bits[w];
                        if(!b) continue;
                        row_bits[w] = 0;
                        do {
                            const unsigned column = (w << 6) + detail::lowest_bit(b);
                            b &= b - 1;
                            band_cell& cell = pixels[column];
                            const int cx    = int(column);
                            if(cx > x)
                            {
                                const unsigned alpha = alpha_of<EvenOdd, Gamma>(cover * cover_to_area, gamma);
                                if(alpha)
                                {
                                    if(span_len) pf.blend_span(span_x, y, span_len, c, covers);
                                    span_len = 0;
                                    pf.blend_run(x, y, unsigned(cx - x), c,
                                                 static_cast<unsigned char>(alpha));
                                }
                            }
                            cover += cell.cover;
                            const long long area = cell.area;
                            cell                 = {0, 0};
                            x                    = cx;
                            if(area)
                            {
                                const unsigned alpha =
                                    alpha_of<EvenOdd, Gamma>(cover * cover_to_area - area, gamma);
                                if(alpha)
                                {
                                    if(span_len && span_x + int(span_len) == cx)
                                        covers[span_len++] = static_cast<unsigned char>(alpha);
                                    else
                                    {
                                        if(span_len) pf.blend_span(span_x, y, span_len, c, covers);
                                        span_x    = cx;
                                        covers[0] = static_cast<unsigned char>(alpha);
                                        span_len  = 1;
                                    }
                                }
                                ++x;
                            }
                        } while(b);
                    }
                    // Every piece of a shape inside the target lies in the
                    // band's columns: its closed contours leave no cover
                    // open at the row's end.
                    assert(cover == 0);
                    if(span_len) pf.blend_span(span_x, y, span_len, c, covers);
                }
            }

            // The rasterizer's coverage to alpha (rasterizer_scanline_aa::alpha_as).
            template <bool EvenOdd, bool Gamma>
            static unsigned alpha_of(long long a, const std::uint8_t* gamma)
            {
                long long v = a >> (subpixel_shift * 2 + 1 - 8); // floor(a / 512)
                if(v < 0) v = -v;
                if(EvenOdd)
                {
                    v &= 511;
                    if(v > 256) v = 512 - v;
                }
                if(v > 255) v = 255;
                return Gamma ? unsigned(gamma[v]) : unsigned(v);
            }

        private:
            bool in_band(int ey) const { return unsigned(ey - m_top) <= unsigned(m_bottom - m_top); }

            void at_row(int ey)
            {
                const size_t row = size_t(unsigned(ey - m_top));
                m_row_cells      = m_cells.data() + row * m_width;
                m_row_bits       = m_bits.data() + row * m_words;
            }

            void add(int ex, int cover, int area)
            {
                if((cover | area) == 0) return;
                band_cell& d = m_row_cells[ex];
                d.cover += cover;
                d.area += area;
                m_row_bits[unsigned(ex) >> 6] |= 1ull << (unsigned(ex) & 63u);
            }

            // Edges too wide for the walk's 32-bit products go in halves, as
            // the rasterizer halves them.
            void wide(int x1, int y1, int x2, int y2)
            {
                const long long dx = static_cast<long long>(x2) - x1;
                if(dx >= split_dx_limit || dx <= -split_dx_limit)
                {
                    const int cx = int((static_cast<long long>(x1) + x2) >> 1);
                    const int cy = int((static_cast<long long>(y1) + y2) >> 1);
                    wide(x1, y1, cx, cy);
                    wide(cx, cy, x2, y2);
                    return;
                }
                rows(x1, y1, x2, y2);
            }

            // The edge row by row, in the band's rows only.
            void rows(int x1, int y1, int x2, int y2)
            {
                const int dx  = x2 - x1;
                int dy        = y2 - y1;
                const int ey1 = y1 >> subpixel_shift;
                const int ey2 = y2 >> subpixel_shift;
                const int fy1 = y1 & subpixel_mask;
                const int fy2 = y2 & subpixel_mask;
                if((ey1 < m_top && ey2 < m_top) || (ey1 > m_bottom && ey2 > m_bottom)) return;
                if(ey1 == ey2)
                {
                    at_row(ey1);
                    row(x1, fy1, x2, fy2);
                    return;
                }
                int first = subpixel_scale;
                int incr  = 1;
                if(dy < 0)
                {
                    first = 0;
                    incr  = -1;
                }
                if(dx == 0)
                {
                    // One column, every inner row fully crossed.
                    const int ex     = x1 >> subpixel_shift;
                    const int two_fx = 2 * (x1 & subpixel_mask);
                    int delta        = first - fy1;
                    if(in_band(ey1))
                    {
                        at_row(ey1);
                        add(ex, delta, two_fx * delta);
                    }
                    delta          = first + first - subpixel_scale;
                    const int area = two_fx * delta;
                    int lo = incr > 0 ? ey1 + 1 : ey2 + 1, hi = incr > 0 ? ey2 - 1 : ey1 - 1;
                    if(lo < m_top) lo = m_top;
                    if(hi > m_bottom) hi = m_bottom;
                    for(int ey = lo; ey <= hi; ++ey)
                    {
                        at_row(ey);
                        add(ex, delta, area);
                    }
                    if(in_band(ey2))
                    {
                        at_row(ey2);
                        delta = fy2 - subpixel_scale + first;
                        add(ex, delta, two_fx * delta);
                    }
                    return;
                }
                int p = (subpixel_scale - fy1) * dx;
                if(dy < 0)
                {
                    p  = fy1 * dx;
                    dy = -dy;
                }
                row_stepper step;
                int x_from = x1 + step.start(p, dy);
                if(in_band(ey1))
                {
                    at_row(ey1);
                    row(x1, fy1, x_from, first);
                }
                int ey = ey1 + incr;
                if(ey != ey2)
                {
                    step.steps_of(subpixel_scale * dx);
                    // The inner rows before the band, in one step.
                    const long long before =
                        incr > 0 ? static_cast<long long>(m_top) - ey : static_cast<long long>(ey) - m_bottom;
                    if(before > 0)
                    {
                        // An edge that ends before the band was not walked:
                        // the skip stays within its inner rows.
                        assert(before <= (incr > 0 ? ey2 - ey : ey - ey2));
                        x_from += int(step.skip(before));
                        ey += incr * int(before);
                    }
                    while(ey != ey2)
                    {
                        // Past the band: so is the rest of the edge.
                        if(!in_band(ey)) return;
                        const int x_to = x_from + step.next();
                        at_row(ey);
                        row(x_from, subpixel_scale - first, x_to, first);
                        x_from = x_to;
                        ey += incr;
                    }
                }
                if(in_band(ey2))
                {
                    at_row(ey2);
                    row(x_from, subpixel_scale - first, x2, fy2);
                }
            }

            // The edge's pieces in one row, column by column.
            void row(int x1, int y1, int x2, int y2)
            {
                if(y1 == y2) return;
                int ex1       = x1 >> subpixel_shift;
                const int ex2 = x2 >> subpixel_shift;
                const int fx1 = x1 & subpixel_mask;
                const int fx2 = x2 & subpixel_mask;
                if(ex1 == ex2)
                {
                    const int delta = y2 - y1;
                    add(ex1, delta, (fx1 + fx2) * delta);
                    return;
                }
                int dx = x2 - x1;
                int p, first, incr;
                if(dx >= 0)
                {
                    p     = (subpixel_scale - fx1) * (y2 - y1);
                    first = subpixel_scale;
                    incr  = 1;
                }
                else
                {
                    p     = fx1 * (y2 - y1);
                    first = 0;
                    incr  = -1;
                    dx    = -dx;
                }
                row_stepper step;
                int delta = step.start(p, dx);
                add(ex1, delta, (fx1 + first) * delta);
                ex1 += incr;
                y1 += delta;
                if(ex1 != ex2)
                {
                    step.steps_of(subpixel_scale * (y2 - y1 + delta));
                    while(ex1 != ex2)
                    {
                        delta = step.next();
                        add(ex1, delta, subpixel_scale * delta);
                        y1 += delta;
                        ex1 += incr;
                    }
                }
                delta = y2 - y1;
                add(ex2, delta, (fx2 + subpixel_scale - first) * delta);
            }

            std::vector<band_cell> m_cells;
            std::vector<unsigned long long> m_bits;
            std::vector<unsigned char> m_covers; // one row's span of cell alphas
            unsigned m_width = 0, m_words = 0;
            int m_top = 0, m_bottom = -1;
            band_cell* m_row_cells         = nullptr;
            unsigned long long* m_row_bits = nullptr;
        };
    }

    /// Renders a scene into a buffer in bands of rows on an executor's
    /// threads (see the file's description), with one colour per shape
    /// through renderer_base<PixFmt>. Every band keeps its rasterizers and
    /// every chunk its lists from frame to frame: after the first frames a
    /// redraw allocates nothing.
    template <class PixFmt> class band_renderer
    {
    public:
        /// The pixel format the bands write through.
        using pixfmt_type = PixFmt;
        /// The colour of the shapes.
        using color_type = typename PixFmt::color_type;
        /// The scenes it renders.
        using scene_type = scene<color_type>;

        /// A renderer of 64 bands (fewer for a target of fewer rows).
        band_renderer()                                = default;
        band_renderer(const band_renderer&)            = delete;
        band_renderer& operator=(const band_renderer&) = delete;

        /// Bands the target is cut into, of equal rows (at least 1): a few
        /// times the threads, so that bands of more work than others do not
        /// keep one thread busy while the others wait. Every band being
        /// rendered holds an accumulator of 16 bytes and a bit per pixel of
        /// its rows (kept for the next frames): with 64 bands of a 4096 x
        /// 4096 target, 4.2 MB for each thread.
        void band_count(unsigned bands) { m_band_count = bands ? bands : 1; }
        /// Bands the target is cut into.
        unsigned band_count() const { return m_band_count; }

        /// Cell blocks of 4096 each band's rasterizer may fill in one pass
        /// before it merges or bands a shape (rasterizer_scanline_aa's
        /// cell_block_limit; by default its default). A band of few rows
        /// needs fewer: a smaller budget bounds the memory of many bands.
        void cell_block_limit(unsigned blocks) { m_block_limit = blocks ? blocks : 1; }

        /// Renders every shape of s, in the order they were added, into the
        /// rows of rbuf, clipped to the scene's width and height and to the
        /// buffer, on ex's threads (see the executor concept above).
        template <class Executor>
        void render(const scene_type& s, row_ptr_cache<unsigned char>& rbuf, Executor& ex)
        {
            m_scene               = &s;
            m_rbuf                = &rbuf;
            m_width               = s.width() < rbuf.width() ? s.width() : rbuf.width();
            const unsigned height = s.height() < rbuf.height() ? s.height() : rbuf.height();
            if(m_width == 0 || height == 0 || s.m_shapes.empty()) return;
            m_band_rows = (height + m_band_count - 1) / m_band_count;
            m_bands     = (height + m_band_rows - 1) / m_band_rows;
            m_height    = height;
            while(m_states.size() < m_bands) m_states.emplace_back(new band_state);
            if(m_runs.size() < size_t(m_bands) * m_bands) m_runs.resize(size_t(m_bands) * m_bands);
            const unsigned points = unsigned(s.m_points.size());
            m_chunk_edges         = (points + m_bands - 1) / m_bands;
            if(m_band_of_row.size() < size_t(height) + 2) m_band_of_row.resize(size_t(height) + 2);
            m_band_of_row[0] = -1;
            for(unsigned row = 0; row < height; ++row) m_band_of_row[row + 1] = int(row / m_band_rows);
            m_band_of_row[height + 1] = int(m_bands);
            ex.run(m_bands, [this](unsigned chunk) { bucket(chunk); });
            ex.run(m_bands, [this](unsigned band) { render_band(band); });
        }

    private:
        using scene_t     = scene_type;
        using point_rec   = typename scene_t::point_rec;
        using contour_rec = typename scene_t::contour_rec;
        using shape_rec   = typename scene_t::shape_rec;

        // Edges begin .. end - 1 of one contour that reach a band, numbered
        // by their first vertex in the scene.
        struct run_rec
        {
            unsigned begin, end;
        };

        struct band_state
        {
            band_state()
            {
                for(unsigned i = 0; i < 256; ++i) gamma[i] = static_cast<std::uint8_t>(i);
            }
            rasterizer_scanline_aa<> whole; // clipped to the target, for shapes leaving it
            std::uint8_t gamma[256];        // the table whole has, as the scene's
            unsigned block_limit = 0;       // 0: the rasterizer's default
        };

        // Inside the clip box of the target (0, 0, width, height), where the
        // single rasterizer's front end passes every vertex on unchanged.
        bool inside(const shape_rec& sh) const
        {
            return !sh.has_far && sh.min_x >= 0 && sh.min_y >= 0 &&
                   static_cast<long long>(sh.max_x) <= static_cast<long long>(m_width) * subpixel_scale &&
                   static_cast<long long>(sh.max_y) <= static_cast<long long>(m_height) * subpixel_scale;
        }

        std::vector<run_rec>& runs(unsigned chunk, unsigned band)
        {
            return m_runs[size_t(chunk) * m_bands + band];
        }

        // Lists, for every band, the runs of the chunk's edges that reach it.
        // Consecutive edges of a contour that reach the same bands extend
        // one open run; the open run goes to the lists of its bands when the
        // bands change.
        void bucket(unsigned chunk)
        {
            for(unsigned b = 0; b < m_bands; ++b) runs(chunk, b).clear();
            const scene_t& s      = *m_scene;
            const unsigned points = unsigned(s.m_points.size());
            const unsigned first  = chunk * m_chunk_edges;
            const unsigned last   = first + m_chunk_edges < points ? first + m_chunk_edges : points;
            if(first >= last) return;
            // The band of row r at r + 1: -1 above the first row, none past
            // the last. A shape inside the target has every vertex in rows
            // 0 .. height (in subpixels 0 .. height * 256), so an edge's lowest
            // row and the row of its highest subpixel but one index it
            // without a test.
            const int* const band_of = m_band_of_row.data() + 1;
            // The contour and the shape of the chunk's first edge.
            unsigned contour = contour_of(first), shape = shape_of(first);
            const point_rec* pts = s.m_points.data();
            for(unsigned e = first; e < last;)
            {
                while(shape + 1 < s.m_shapes.size() && s.m_shapes[shape + 1].first_point <= e) ++shape;
                const shape_rec& sh = s.m_shapes[shape];
                const unsigned shape_end =
                    shape + 1 < s.m_shapes.size() ? s.m_shapes[shape + 1].first_point : points;
                if(!inside(sh))
                {
                    // Shapes leaving the target go whole to every band they reach.
                    e = shape_end;
                    continue;
                }
                while(s.m_contours[contour].first + s.m_contours[contour].count <= e) ++contour;
                const contour_rec& c = s.m_contours[contour];
                const unsigned c_end = c.first + c.count;
                const unsigned stop  = c_end < last ? c_end : last;
                // The open run: edges open_begin .. e - 1 reach bands open_low .. open_high.
                unsigned open_begin = e;
                int open_low = 1, open_high = 0;
                // Bands whose rows the edge from a to b reaches: low < bottom and high > top.
                auto visit = [&](unsigned edge, int a, int b)
                {
                    const int low = a < b ? a : b, high = a < b ? b : a;
                    const int band_low  = band_of[low >> subpixel_shift];
                    const int band_high = band_of[(high - 1) >> subpixel_shift];
                    if(band_low == open_low && band_high == open_high) return;
                    add_runs(chunk, open_low, open_high, open_begin, edge, c.first);
                    open_begin = edge;
                    open_low   = band_low;
                    open_high  = band_high;
                };
                // The edges to the next vertex, then the closing one.
                const unsigned to_next = stop < c_end ? stop : c_end - 1;
                for(; e < to_next; ++e) visit(e, pts[e].y, pts[e + 1].y);
                if(e < stop)
                {
                    visit(e, pts[e].y, pts[c.first].y);
                    ++e;
                }
                add_runs(chunk, open_low, open_high, open_begin, e, c.first);
            }
        }

        // Edges begin .. end - 1 of the contour starting at contour_first
        // reach bands low .. high.
        void add_runs(unsigned chunk, int low, int high, unsigned begin, unsigned end, unsigned contour_first)
        {
            for(int band = low; band <= high; ++band)
            {
                std::vector<run_rec>& list = runs(chunk, unsigned(band));
                if(!list.empty() && list.back().end == begin && begin != contour_first)
                    list.back().end = end;
                else
                    list.push_back({begin, end});
            }
        }

        unsigned contour_of(unsigned point) const
        {
            const std::vector<contour_rec>& c = m_scene->m_contours;
            unsigned lo = 0, hi = unsigned(c.size()); // the last contour starting at or before point
            while(hi - lo > 1)
            {
                const unsigned mid = (lo + hi) / 2;
                if(c[mid].first <= point)
                    lo = mid;
                else
                    hi = mid;
            }
            return lo;
        }

        unsigned shape_of(unsigned point) const
        {
            const std::vector<shape_rec>& sh = m_scene->m_shapes;
            unsigned lo = 0, hi = unsigned(sh.size());
            while(hi - lo > 1)
            {
                const unsigned mid = (lo + hi) / 2;
                if(sh[mid].first_point <= point)
                    lo = mid;
                else
                    hi = mid;
            }
            return lo;
        }

        // The runs of every chunk for one band, in the order of the scene.
        struct run_cursor
        {
            band_renderer& r;
            unsigned band;
            unsigned chunk = 0, index = 0;

            const run_rec* peek()
            {
                while(chunk < r.m_bands)
                {
                    const std::vector<run_rec>& list = r.runs(chunk, band);
                    if(index < list.size()) return &list[index];
                    ++chunk;
                    index = 0;
                }
                return nullptr;
            }
            void next() { ++index; }
        };

        void render_band(unsigned band)
        {
            band_state& st           = *m_states[band];
            const scene_t& s         = *m_scene;
            const unsigned first_row = band * m_band_rows;
            const unsigned end_row = first_row + m_band_rows < m_height ? first_row + m_band_rows : m_height;
            const int top = int(first_row), bottom = int(end_row) - 1;
            const long long top_s = static_cast<long long>(top) * subpixel_scale;
            const long long end_s = (static_cast<long long>(bottom) + 1) * subpixel_scale;
            if(st.block_limit != m_block_limit)
            {
                st.whole.cell_block_limit(m_block_limit);
                st.block_limit = m_block_limit;
            }
            st.whole.clip_box(0, 0, double(m_width), double(m_height));
            // The table of another scene may be loaded: compared, not counted.
            if(std::memcmp(st.gamma, s.m_gamma, sizeof st.gamma) != 0)
            {
                const std::uint8_t* table = s.m_gamma;
                auto from_table           = [table](double v) { return table[int(v * 255.0 + 0.5)] / 255.0; };
                st.whole.gamma(from_table);
                std::memcpy(st.gamma, s.m_gamma, sizeof st.gamma);
            }
            pixfmt_type pixf(*m_rbuf);
            renderer_base<pixfmt_type> rb(pixf);
            if(!rb.clip_box(0, top, int(m_width) - 1, bottom)) return;
            // Columns 0 .. width: a vertex on the target's right edge puts
            // covers in column width, which end the runs before it.
            detail::band_accumulator& acc = take_accumulator();
            acc.layout(m_width + 1, top, bottom);
            const bool gamma = !s.m_gamma_linear;

            run_cursor cursor{*this, band};
            const unsigned points = unsigned(s.m_points.size());
            for(unsigned i = 0; i < s.m_shapes.size(); ++i)
            {
                const shape_rec& sh = s.m_shapes[i];
                if(sh.max_y <= top_s || sh.min_y >= end_s) continue;
                const unsigned shape_end = i + 1 < s.m_shapes.size() ? s.m_shapes[i + 1].first_point : points;
                if(inside(sh))
                {
                    walk_runs(acc, sh, shape_end, cursor);
                    const int y1 = sh.min_y >> subpixel_shift, y2 = sh.max_y >> subpixel_shift;
                    const int first = y1 > top ? y1 : top, last = y2 < bottom ? y2 : bottom;
                    const int x1 = sh.min_x >> subpixel_shift, x2 = sh.max_x >> subpixel_shift;
                    if(sh.rule == fill_rule_even_odd)
                    {
                        if(gamma)
                            acc.sweep<true, true>(pixf, sh.colour, s.m_gamma, first, last, x1, x2);
                        else
                            acc.sweep<true, false>(pixf, sh.colour, s.m_gamma, first, last, x1, x2);
                    }
                    else
                    {
                        if(gamma)
                            acc.sweep<false, true>(pixf, sh.colour, s.m_gamma, first, last, x1, x2);
                        else
                            acc.sweep<false, false>(pixf, sh.colour, s.m_gamma, first, last, x1, x2);
                    }
                }
                else
                {
                    render_whole(st.whole, i);
                    st.whole.render_solid(rb, sh.colour);
                }
            }
            give_back(acc);
        }

        // The shape's edges that reach the band, walked into its pixels.
        // The edges between two runs of a contour lie wholly above or below
        // the band and add nothing to its rows: they are not walked.
        void walk_runs(detail::band_accumulator& acc, const shape_rec& sh, unsigned shape_end,
                       run_cursor& cursor)
        {
            const scene_t& s     = *m_scene;
            const point_rec* pts = s.m_points.data();
            unsigned contour     = sh.first_contour;
            for(const run_rec* r = cursor.peek(); r && r->begin < shape_end; cursor.next(), r = cursor.peek())
            {
                if(r->begin < sh.first_point) continue;
                while(s.m_contours[contour].first + s.m_contours[contour].count <= r->begin) ++contour;
                const contour_rec& c = s.m_contours[contour];
                const unsigned c_end = c.first + c.count;
                // The run's edges before the contour's closing edge, then that one.
                const unsigned open_end = r->end < c_end ? r->end : c_end - 1;
                for(unsigned e = r->begin; e < open_end; ++e)
                    acc.edge(pts[e].x, pts[e].y, pts[e + 1].x, pts[e + 1].y);
                if(r->end == c_end)
                    acc.edge(pts[c_end - 1].x, pts[c_end - 1].y, pts[c.first].x, pts[c.first].y);
            }
        }

        // An accumulator no other band uses now: as many exist as bands
        // were ever rendered at the same time.
        detail::band_accumulator& take_accumulator()
        {
            std::lock_guard<std::mutex> lock(m_pool_mutex);
            if(m_free.empty())
            {
                m_accumulators.emplace_back(new detail::band_accumulator);
                m_free.reserve(m_accumulators.size());
                return *m_accumulators.back();
            }
            detail::band_accumulator* acc = m_free.back();
            m_free.pop_back();
            return *acc;
        }
        void give_back(detail::band_accumulator& acc)
        {
            std::lock_guard<std::mutex> lock(m_pool_mutex);
            m_free.push_back(&acc);
        }

        // A shape leaving the target, whole, as the single rasterizer takes it.
        void render_whole(rasterizer_scanline_aa<>& ras, unsigned shape)
        {
            ras.reset();
            ras.filling_rule(m_scene->rule(shape));
            m_scene->add_shape_to(shape, ras);
        }

        const scene_type* m_scene            = nullptr;
        row_ptr_cache<unsigned char>* m_rbuf = nullptr;
        unsigned m_band_count                = 64; // bands asked for
        unsigned m_block_limit               = 0; // cell blocks of a band's pass; 0: the rasterizers' default
        unsigned m_bands                     = 0; // bands of this frame
        unsigned m_band_rows                 = 1; // rows of a band (the last may have fewer)
        unsigned m_width = 0, m_height = 0;
        unsigned m_chunk_edges = 0; // edges of a bucketing chunk
        std::vector<std::unique_ptr<band_state>> m_states;
        std::vector<std::vector<run_rec>> m_runs; // chunk by band
        std::vector<int> m_band_of_row;           // -1, the band of each row, then m_bands
        std::mutex m_pool_mutex;                  // guards m_free
        std::vector<std::unique_ptr<detail::band_accumulator>> m_accumulators;
        std::vector<detail::band_accumulator*> m_free; // those no band uses now
    };
}

#endif
