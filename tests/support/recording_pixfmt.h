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
                width_(width), height_(height), keep_calls_(keep_calls), cover_(size_t(width) * height, 0),
                writes_(size_t(width) * height, 0)
        {
        }

        unsigned width() const { return width_; }
        unsigned height() const { return height_; }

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
        unsigned cover(unsigned x, unsigned y) const { return cover_[size_t(y) * width_ + x]; }
        unsigned writes(unsigned x, unsigned y) const { return writes_[size_t(y) * width_ + x]; }

        const std::vector<recorded_call>& calls() const { return calls_; }
        const std::string& problem() const { return problem_; } // empty: every write was in range

    private:
        void record(recorded_call::kind_e kind, int x, int y, unsigned len, const unsigned char* covers,
                    unsigned cover)
        {
            if(len == 0) problem_ += "empty write; ";
            if(y < 0 || unsigned(y) >= height_ || x < 0 || (long long)x + len > width_)
            {
                problem_ += "write outside the buffer; ";
                return;
            }
            recorded_call call{kind, x, y, len, {}};
            for(unsigned i = 0; i < len; ++i)
            {
                unsigned c = covers ? covers[i] : cover;
                size_t at  = size_t(y) * width_ + unsigned(x) + i;
                cover_[at] = c;
                ++writes_[at];
                if(keep_calls_ && (covers || i == 0)) call.covers.push_back(c);
            }
            if(keep_calls_) calls_.push_back(call);
        }

        unsigned width_, height_;
        bool keep_calls_;
        std::vector<unsigned> cover_;
        std::vector<unsigned> writes_;
        std::vector<recorded_call> calls_;
        std::string problem_;
    };
}

#endif
