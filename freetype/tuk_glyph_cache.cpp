// glyph_cache: the outlines read once per glyph and face generation, and
// the coverage rasterized once per glyph and pen phase.
#include "tuk_glyph_cache.h"

#include "tuk_glyph_flattener.h"
#include "tuk_render_text.h"

#include <climits>
#include <cstring>

namespace tuk
{
    namespace
    {
        constexpr std::size_t default_coverage_budget = std::size_t(16) << 20;
        constexpr double default_coverage_size_limit  = 256.0;
        // Runs of cached coverage this long or longer stay runs.
        constexpr int coverage_run_limit = 16;
    }

    glyph_cache::glyph_cache(font_face& face) :
            m_face(&face), m_reads(0), m_approximation_scale(text_approximation_scale),
            m_cache_coverage(false), m_coverage_size_limit(default_coverage_size_limit),
            m_coverage_budget(default_coverage_budget), m_coverage_bytes(0), m_coverage_renders(0),
            m_coverage_generation(face.generation())
    {
    }

    glyph_cache::~glyph_cache()
    {
        for(cached_glyph* g : m_glyphs) delete g;
        for(auto& entry : m_coverage) delete entry.second;
        for(glyph_coverage* c : m_spare_coverage) delete c;
    }

    void glyph_cache::clear()
    {
        for(cached_glyph* g : m_glyphs)
            if(g) g->read = false;
        drop_coverage();
    }

    void glyph_cache::approximation_scale(double scale)
    {
        m_approximation_scale = scale;
        drop_coverage();
    }

    // The newest coverage of a set takes its first slot, the one before it the second.
    void glyph_cache::remember(std::uint64_t key, glyph_coverage* c)
    {
        if(m_direct.empty()) m_direct.resize(std::size_t(2) << direct_bits);
        direct_slot* set = m_direct.data() + 2 * direct_set(key);
        set[1]           = set[0];
        set[0]           = {key, c};
    }

    void glyph_cache::coverage_size_limit(double pixels)
    {
        m_coverage_size_limit = pixels;
        // Coverage kept under a larger limit is no longer to be found.
        for(direct_slot& slot : m_direct) slot = direct_slot();
    }

    void glyph_cache::drop_coverage()
    {
        for(auto& entry : m_coverage) m_spare_coverage.push_back(entry.second);
        m_coverage.clear();
        for(direct_slot& slot : m_direct) slot = direct_slot();
        m_coverage_bytes = 0;
    }

    const cached_glyph* glyph_cache::glyph(unsigned index)
    {
        if(index >= m_face->glyph_count()) return nullptr;
        if(index >= m_glyphs.size()) m_glyphs.resize(index + 1, nullptr);
        cached_glyph*& slot = m_glyphs[index];
        if(!slot) slot = new cached_glyph;
        if(slot->read && slot->generation == m_face->generation()) return slot;
        slot->loaded     = m_face->glyph_outline(index, slot->outline, &slot->metrics);
        slot->generation = m_face->generation();
        slot->read       = true;
        ++m_reads;
        return slot;
    }

    const glyph_coverage* glyph_cache::find_coverage(unsigned index, int phase_x, int phase_y)
    {
        if(phase_x < 0 || phase_x >= coverage_phases || phase_y < 0 || phase_y >= coverage_phases)
            return nullptr;
        if(m_coverage_generation != m_face->generation())
        {
            drop_coverage();
            m_coverage_generation = m_face->generation();
        }
        const cached_glyph* g = glyph(index);
        if(!g || !g->loaded) return nullptr;
        const glyph_metrics& m = g->metrics;
        if(!(m.x2 - m.x1 <= m_coverage_size_limit && m.y2 - m.y1 <= m_coverage_size_limit)) return nullptr;

        const std::uint64_t key = coverage_key(index, phase_x, phase_y);
        auto found              = m_coverage.find(key);
        if(found != m_coverage.end())
        {
            remember(key, found->second);
            return found->second;
        }

        if(m_coverage_bytes > m_coverage_budget) drop_coverage();
        glyph_coverage* c;
        if(m_spare_coverage.empty())
            c = new glyph_coverage;
        else
        {
            c = m_spare_coverage.back();
            m_spare_coverage.pop_back();
        }
        render_coverage(*g, double(phase_x) / coverage_phases, double(phase_y) / coverage_phases, *c);
        pack_pieces(*c);
        m_coverage.emplace(key, c);
        remember(key, c);
        m_coverage_bytes += c->bytes();
        ++m_coverage_renders;
        return c;
    }

    // A span that touches the one before it in its row joins it, unless
    // either is a run long enough to be blended faster as a run: each span
    // drawn costs a call of the renderer, and a glyph's rows are mostly
    // short runs between the covers of its edges. The covers are the same.
    void glyph_cache::append_span(glyph_coverage& out, unsigned row_first, int x, int len,
                                  const unsigned char* covers)
    {
        const int count = len < 0 ? -len : len;
        if(out.spans.size() > row_first)
        {
            coverage_span& last   = out.spans.back();
            const int last_count  = last.len < 0 ? -last.len : last.len;
            const bool last_short = last.len > 0 || last_count < coverage_run_limit;
            if(last.x + last_count == x && last_short && (len > 0 || count < coverage_run_limit))
            {
                // The last span's covers end the array: a run spreads out
                // in place, and the new covers follow.
                if(last.len < 0)
                {
                    out.covers.insert(out.covers.end(), std::size_t(last_count - 1), out.covers.back());
                    last.len = last_count;
                }
                if(len < 0)
                    out.covers.insert(out.covers.end(), std::size_t(count), *covers);
                else
                    out.covers.insert(out.covers.end(), covers, covers + count);
                last.len += count;
                return;
            }
        }
        out.spans.push_back({x, len, unsigned(out.covers.size())});
        if(len < 0)
            out.covers.push_back(*covers);
        else
            out.covers.insert(out.covers.end(), covers, covers + count);
    }

    // The rows' spans as pieces: spans of a row closer than
    // coverage_run_limit pixels join with the pixels between them at cover
    // 0, except a run of coverage_run_limit pixels or more, which stays a
    // run. A piece of three pixels or more is padded with covers of 0 to a
    // multiple of four pixels, the steps of the blend's wide path, where
    // the padding does not reach the row's next piece.
    void glyph_cache::pack_pieces(glyph_coverage& c)
    {
        c.pieces.clear();
        c.min_y          = c.rows.empty() ? 0 : c.rows.front().y;
        c.max_y          = c.rows.empty() ? 0 : c.rows.back().y;
        c.pieces_max_x   = c.max_x;
        std::size_t head = 0; // offset of the open piece's head, plus one; 0 when none is open
        coverage_piece open{0, 0, 0};
        // Closes the open piece; its padding stops short of column next,
        // where the row's next piece begins.
        auto close = [&](int next)
        {
            if(!head) return;
            if(open.len >= 3 && open.x + ((open.len + 3) & ~3) <= next)
            {
                const int padded = (open.len + 3) & ~3;
                c.pieces.insert(c.pieces.end(), std::size_t(padded - open.len), 0);
                open.len = padded;
            }
            if(open.x + open.len - 1 > c.pieces_max_x) c.pieces_max_x = open.x + open.len - 1;
            std::memcpy(c.pieces.data() + head - 1, &open, sizeof open);
            head = 0;
        };
        for(const coverage_row& row : c.rows)
        {
            for(unsigned k = 0; k < row.span_count; ++k)
            {
                const coverage_span& span   = c.spans[row.first_span + k];
                const int count             = span.len < 0 ? -span.len : span.len;
                const bool is_run           = span.len < 0 && count >= coverage_run_limit;
                const unsigned char* covers = c.covers.data() + span.cover_offset;
                if(head && !is_run && span.x - (open.x + open.len) < coverage_run_limit)
                {
                    c.pieces.insert(c.pieces.end(), std::size_t(span.x - (open.x + open.len)), 0);
                    open.len = span.x + count - open.x;
                }
                else
                {
                    close(span.x);
                    const coverage_piece piece{span.x, row.y, is_run ? span.len : count};
                    c.pieces.resize(c.pieces.size() + sizeof piece);
                    std::memcpy(c.pieces.data() + c.pieces.size() - sizeof piece, &piece, sizeof piece);
                    if(is_run)
                    {
                        c.pieces.push_back(*covers);
                        continue;
                    }
                    head = c.pieces.size() - sizeof piece + 1;
                    open = piece;
                }
                if(span.len < 0)
                    c.pieces.insert(c.pieces.end(), std::size_t(count), *covers);
                else
                    c.pieces.insert(c.pieces.end(), covers, covers + count);
            }
            close(INT_MAX);
        }
    }

    void glyph_cache::render_coverage(const cached_glyph& g, double dx, double dy, glyph_coverage& out)
    {
        out.rows.clear();
        out.spans.clear();
        out.covers.clear();
        out.min_x = out.max_x = 0;

        m_rasterizer.reset();
        m_rasterizer.filling_rule(fill_rule_non_zero);
        if(detail::fits_subpixels(g.metrics, dx, dy))
        {
            detail::subpixel_front<rasterizer_scanline_aa<1, 8>> front{&m_rasterizer};
            add_glyph_outline(front, g.outline, dx, dy, m_approximation_scale);
        }
        else
            add_glyph_outline(m_rasterizer, g.outline, dx, dy, m_approximation_scale);
        if(!m_rasterizer.rewind_rows()) return;
        out.min_x = m_rasterizer.min_x();
        out.max_x = m_rasterizer.max_x();
        m_scanline.reset(out.min_x, out.max_x);
        while(m_rasterizer.sweep_row(m_scanline))
        {
            coverage_row row{m_scanline.y(), unsigned(out.spans.size()), 0};
            auto span = m_scanline.begin();
            for(unsigned n = m_scanline.span_count(); n > 0; --n, ++span)
            {
                if(span->len < 0)
                {
                    if(*span->covers != 0) append_span(out, row.first_span, span->x, span->len, span->covers);
                    continue;
                }
                // Pixels of no coverage are left out: each one drawn would
                // cost a blend that changes nothing.
                for(int i = 0; i < span->len;)
                {
                    while(i < span->len && span->covers[i] == 0) ++i;
                    const int first = i;
                    while(i < span->len && span->covers[i] != 0) ++i;
                    if(i == first) break;
                    append_span(out, row.first_span, span->x + first, i - first, span->covers + first);
                }
            }
            row.span_count = unsigned(out.spans.size()) - row.first_span;
            if(row.span_count) out.rows.push_back(row);
        }
    }
}
