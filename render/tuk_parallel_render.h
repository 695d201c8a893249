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
/// every band's rasterizer keeps the edges whole: its clip box only sets the
/// rows of cells it stores (the window), and the edges go in unclipped, so
/// each stored cell is the cell of the unbanded walk. Each band takes only
/// the edges that reach its rows; between two runs of such edges of a
/// contour a chord joins their ends, which both lie on the same side of
/// the band (every edge between them lies wholly above or wholly below it),
/// so the chord stores no cell. A shape with a vertex outside the target
/// goes to every band it reaches whole, through a second rasterizer clipped
/// to the target as the single rasterizer is, and only the band's rows of
/// it are swept.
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
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_rendering_buffer.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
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
            ++m_gamma_version;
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
        unsigned m_gamma_version  = 0;     // 0: the linear table
        bool m_open               = false; // the last contour takes more vertices
        double m_last_x = 0, m_last_y = 0; // the last vertex added, pixels
        bool m_last_far = false;
    };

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
        /// keep one thread busy while the others wait.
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
            rasterizer_scanline_aa<> banded; // stores the band's rows of unclipped edges
            rasterizer_scanline_aa<> whole;  // clipped to the target, for shapes leaving it
            unsigned gamma_version = 0;
            unsigned block_limit   = 0; // 0: the rasterizers' default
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
        void bucket(unsigned chunk)
        {
            for(unsigned b = 0; b < m_bands; ++b) runs(chunk, b).clear();
            const scene_t& s      = *m_scene;
            const unsigned points = unsigned(s.m_points.size());
            const unsigned first  = chunk * m_chunk_edges;
            const unsigned last   = first + m_chunk_edges < points ? first + m_chunk_edges : points;
            if(first >= last) return;
            const long long band_height = static_cast<long long>(m_band_rows) * subpixel_scale;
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
                for(; e < stop; ++e)
                {
                    const point_rec& a = pts[e];
                    const point_rec& b = pts[e + 1 < c_end ? e + 1 : c.first];
                    const int low = a.y < b.y ? a.y : b.y, high = a.y < b.y ? b.y : a.y;
                    // Bands whose rows the edge reaches: low < bottom and high > top.
                    const long long band_low = low / band_height;
                    long long band_high      = (static_cast<long long>(high) - 1) / band_height;
                    if(high <= 0) continue;
                    if(band_high >= m_bands) band_high = m_bands - 1;
                    for(long long band = band_low; band <= band_high; ++band)
                    {
                        std::vector<run_rec>& list = runs(chunk, unsigned(band));
                        if(!list.empty() && list.back().end == e && e != c.first)
                            list.back().end = e + 1;
                        else
                            list.push_back({e, e + 1});
                    }
                }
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
            // The band's rasterizer stores cells of its rows only; the edges
            // go in unclipped, so its clip box is the target's columns.
            if(st.block_limit != m_block_limit)
            {
                st.banded.cell_block_limit(m_block_limit);
                st.whole.cell_block_limit(m_block_limit);
                st.block_limit = m_block_limit;
            }
            st.banded.clip_box(0, top, double(m_width), bottom + 0.5);
            st.whole.clip_box(0, 0, double(m_width), double(m_height));
            if(st.gamma_version != s.m_gamma_version)
            {
                const std::uint8_t* table = s.m_gamma;
                auto from_table           = [table](double v) { return table[int(v * 255.0 + 0.5)] / 255.0; };
                st.banded.gamma(from_table);
                st.whole.gamma(from_table);
                st.gamma_version = s.m_gamma_version;
            }
            pixfmt_type pixf(*m_rbuf);
            renderer_base<pixfmt_type> rb(pixf);
            if(!rb.clip_box(0, top, int(m_width) - 1, bottom)) return;

            run_cursor cursor{*this, band};
            const unsigned points = unsigned(s.m_points.size());
            for(unsigned i = 0; i < s.m_shapes.size(); ++i)
            {
                const shape_rec& sh = s.m_shapes[i];
                if(sh.max_y <= top_s || sh.min_y >= end_s) continue;
                const unsigned shape_end = i + 1 < s.m_shapes.size() ? s.m_shapes[i + 1].first_point : points;
                if(inside(sh))
                    render_runs(st.banded, sh, shape_end, cursor);
                else
                    render_whole(st.whole, sh,
                                 i + 1 < s.m_shapes.size() ? s.m_shapes[i + 1].first_contour
                                                           : unsigned(s.m_contours.size()));
                rasterizer_scanline_aa<>& ras = inside(sh) ? st.banded : st.whole;
                ras.render_solid(rb, sh.colour);
            }
        }

        // The shape's edges that reach the band, unclipped: each contour's
        // runs joined by chords, which lie wholly above or below the band.
        void render_runs(rasterizer_scanline_aa<>& ras, const shape_rec& sh, unsigned shape_end,
                         run_cursor& cursor)
        {
            const scene_t& s     = *m_scene;
            const point_rec* pts = s.m_points.data();
            ras.reset();
            ras.filling_rule(sh.rule);
            // A start outside the clip box: the clipped layer's contour is
            // that one point, so that closing it adds nothing.
            ras.move_to_subpixels(-subpixel_scale, -subpixel_scale);
            unsigned contour  = sh.first_contour;
            unsigned prev_end = 0;
            bool open         = false;
            for(const run_rec* r = cursor.peek(); r && r->begin < shape_end; cursor.next(), r = cursor.peek())
            {
                if(r->begin < sh.first_point) continue;
                while(s.m_contours[contour].first + s.m_contours[contour].count <= r->begin)
                {
                    ++contour;
                    if(open) ras.close_polygon_no_clip();
                    open = false;
                }
                const contour_rec& c = s.m_contours[contour];
                const unsigned c_end = c.first + c.count;
                if(!open)
                {
                    ras.move_to_no_clip(pts[r->begin].x, pts[r->begin].y);
                    open = true;
                }
                else if(r->begin != prev_end)
                    ras.line_to_no_clip(pts[r->begin].x, pts[r->begin].y);
                for(unsigned e = r->begin + 1; e <= r->end; ++e)
                {
                    const point_rec& p = pts[e < c_end ? e : c.first];
                    ras.line_to_no_clip(p.x, p.y);
                }
                prev_end = r->end;
            }
            if(open) ras.close_polygon_no_clip();
        }

        // A shape leaving the target, whole, as the single rasterizer takes it.
        void render_whole(rasterizer_scanline_aa<>& ras, const shape_rec& sh, unsigned contour_end)
        {
            const scene_t& s     = *m_scene;
            const point_rec* pts = s.m_points.data();
            ras.reset();
            ras.filling_rule(sh.rule);
            // The doubles of far vertices and their neighbours, in order.
            const auto& far = s.m_far_points;
            size_t f        = 0;
            {
                unsigned lo = 0, hi = unsigned(far.size());
                while(lo < hi)
                {
                    const unsigned mid = (lo + hi) / 2;
                    if(far[mid].index < sh.first_point)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                f = lo;
            }
            for(unsigned k = sh.first_contour; k < contour_end; ++k)
            {
                const contour_rec& c = s.m_contours[k];
                ras.add_vertex(c.start_x, c.start_y, cmd_move_to);
                while(f < far.size() && far[f].index <= c.first) ++f;
                for(unsigned i = c.first + 1; i < c.first + c.count; ++i)
                {
                    if(f < far.size() && far[f].index == i)
                    {
                        ras.add_vertex(far[f].x, far[f].y, cmd_line_to);
                        ++f;
                    }
                    else
                        ras.line_to(pts[i].x, pts[i].y);
                }
                ras.close_polygon();
            }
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
    };
}

#endif
