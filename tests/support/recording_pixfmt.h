// A pixel format that draws nothing and records everything: the calls it
// receives and, per pixel, the last cover written and how often. It offers
// the interface renderer_base needs, so a test can see exactly what reaches
// the pixel layer (and that nothing outside the buffer does).
#ifndef TUK_TEST_RECORDING_PIXFMT_H
#define TUK_TEST_RECORDING_PIXFMT_H

#include "tuk_color_rgba.h"

#include <string>
#include <vector>

namespace tuk_test
{
    struct recorded_call
    {
        enum kind_e
        {
            copy_run,
            blend_run,
            blend_span
        } kind;
        int x, y;
        unsigned len;
        std::vector<unsigned> covers; // one entry for a run
    };

    class recording_pixfmt
    {
    public:
        using color_type = tuk::rgba8;

        recording_pixfmt(unsigned width, unsigned height, bool keep_calls = true) :
                m_width(width), m_height(height), m_keep_calls(keep_calls),
                m_cover(size_t(width) * height, 0), m_writes(size_t(width) * height, 0)
        {
        }

        unsigned width() const { return m_width; }
        unsigned height() const { return m_height; }

        void copy_run(int x, int y, unsigned len, const color_type&)
        {
            record(recorded_call::copy_run, x, y, len, nullptr, 255);
        }
        void blend_run(int x, int y, unsigned len, const color_type&, unsigned char cover)
        {
            record(recorded_call::blend_run, x, y, len, nullptr, cover);
        }
        void blend_span(int x, int y, unsigned len, const color_type&, const unsigned char* covers)
        {
            record(recorded_call::blend_span, x, y, len, covers, 0);
        }

        // Last cover written at (x, y), 0 if never written.
        unsigned cover(unsigned x, unsigned y) const { return m_cover[size_t(y) * m_width + x]; }
        unsigned writes(unsigned x, unsigned y) const { return m_writes[size_t(y) * m_width + x]; }

        const std::vector<recorded_call>& calls() const { return m_calls; }
        const std::string& problem() const { return m_problem; } // empty: every write was in range

    private:
        void record(recorded_call::kind_e kind, int x, int y, unsigned len, const unsigned char* covers,
                    unsigned cover)
        {
            if(len == 0) m_problem += "empty write; ";
            if(y < 0 || unsigned(y) >= m_height || x < 0 || (long long)x + len > m_width)
            {
                m_problem += "write outside the buffer; ";
                return;
            }
            recorded_call call{kind, x, y, len, {}};
            for(unsigned i = 0; i < len; ++i)
            {
                unsigned c  = covers ? covers[i] : cover;
                size_t at   = size_t(y) * m_width + unsigned(x) + i;
                m_cover[at] = c;
                ++m_writes[at];
                if(m_keep_calls && (covers || i == 0)) call.covers.push_back(c);
            }
            if(m_keep_calls) m_calls.push_back(call);
        }

        unsigned m_width, m_height;
        bool m_keep_calls;
        std::vector<unsigned> m_cover;
        std::vector<unsigned> m_writes;
        std::vector<recorded_call> m_calls;
        std::string m_problem;
    };
}

#endif
