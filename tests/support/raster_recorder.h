// Reads what a rasterizer emits: the alpha of every pixel, collected from
// the packed scanline rows of its sweep (no buffer, no clipping), with a
// check that every row's spans are well formed.
#ifndef TUK_TEST_RASTER_RECORDER_H
#define TUK_TEST_RASTER_RECORDER_H

#include "tuk_scanline_packed.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tuk_test
{
    struct span_record
    {
        int x;
        int len;                      // as stored: < 0 for a shared cover
        std::vector<unsigned> covers; // one entry for a shared cover
    };

    struct row_record
    {
        int y;
        std::vector<span_record> spans;
    };

    struct coverage_map
    {
        std::map<std::pair<int, int>, unsigned> alpha; // (x, y) -> alpha; absent: 0
        std::vector<row_record> rows;
        std::string problem; // empty when all rows were well formed

        unsigned at(int x, int y) const
        {
            auto it = alpha.find({x, y});
            return it == alpha.end() ? 0u : it->second;
        }
    };

    template <class Scanline> void record_row(const Scanline& sl, coverage_map& out)
    {
        row_record row{sl.y(), {}};
        int previous_end = -0x7FFFFFFF;
        if(!out.rows.empty() && out.rows.back().y >= sl.y()) out.problem += "rows out of order; ";
        if(sl.span_count() == 0) out.problem += "empty row emitted; ";
        for(auto s = sl.begin(); s != sl.end(); ++s)
        {
            span_record r{s->x, s->len, {}};
            int n = s->len > 0 ? s->len : -s->len;
            if(s->len == 0) out.problem += "zero-length span; ";
            if(s->x < previous_end) out.problem += "spans overlap or run backwards; ";
            previous_end = s->x + n;
            for(int i = 0; i < n; ++i)
            {
                unsigned a = s->len > 0 ? s->covers[i] : s->covers[0];
                if(s->len > 0 || i == 0) r.covers.push_back(a);
                if(a == 0) out.problem += "zero alpha stored; ";
                out.alpha[{s->x + i, sl.y()}] = a;
            }
            row.spans.push_back(r);
        }
        out.rows.push_back(row);
    }

    // Sweeps the rasterizer (which closes and sorts its shape) into a map.
    template <class Rasterizer> coverage_map sweep_to_map(Rasterizer& ras)
    {
        coverage_map out;
        tuk::scanline_p<unsigned char, short> sl;
        if(!ras.rewind_rows()) return out;
        sl.reset(ras.min_x(), ras.max_x());
        while(ras.sweep_row(sl)) record_row(sl, out);
        return out;
    }
}

#endif
