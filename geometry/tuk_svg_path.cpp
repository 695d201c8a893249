// parse_svg_path: a hand-written scanner over the path-data grammar. One
// command at a time: its letter, then argument sets until the next letter;
// a segment is stored only once all its arguments have been read, so an
// error leaves the segments before it and nothing of the one in error.
#include "tuk_svg_path.h"

#include "tuk_math.h"

#include <cmath>
#include <cstdint>

namespace tuk
{
    namespace
    {
        const char* const expected_moveto  = "expected a moveto command (M or m)";
        const char* const expected_command = "expected a path command letter";
        const char* const expected_number  = "expected a number";
        const char* const expected_flag    = "expected an arc flag (0 or 1)";
        const char* const out_of_range     = "number out of range";

        // Powers of ten that doubles hold exactly.
        const double exact_powers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

        bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
        bool is_digit(char c) { return c >= '0' && c <= '9'; }
        bool starts_number(char c) { return is_digit(c) || c == '.' || c == '+' || c == '-'; }

        // significand * 10^exponent. Up to 2^53 and 10^22 one exact operation,
        // so correctly rounded (the usual case); beyond, a fixed chain of
        // double operations: within a few units in the last place, and the
        // same on every machine.
        double decimal_value(std::uint64_t significand, long exponent)
        {
            double v = double(significand);
            if(significand == 0) return 0.0;
            if(significand <= (std::uint64_t(1) << 53) && exponent >= -22 && exponent <= 22)
                return exponent >= 0 ? v * exact_powers[exponent] : v / exact_powers[-exponent];
            while(exponent > 22)
            {
                v *= 1e22;
                exponent -= 22;
                if(!std::isfinite(v)) return v; // overflowed: out of range
            }
            while(exponent < -22)
            {
                v /= 1e22;
                exponent += 22;
                if(!(v > 0.0)) return 0.0; // underflowed: zero, as a reader of decimals rounds it
            }
            return exponent >= 0 ? v * exact_powers[exponent] : v / exact_powers[-exponent];
        }

        class path_data_parser
        {
        public:
            path_data_parser(const char* d, path_storage& out) :
                    text(d), position(0), path(&out), current_x(0.0), current_y(0.0), start_x(0.0),
                    start_y(0.0), control_x(0.0), control_y(0.0), previous(0), closed(false), error(nullptr),
                    error_offset(0)
            {
            }

            svg_path_result run()
            {
                skip_space();
                if(at_end()) return success();
                if(text[position] != 'M' && text[position] != 'm') return failure(expected_moveto, position);
                while(!at_end())
                {
                    const char command = text[position];
                    if(!is_command(command)) return failure(expected_command, position);
                    ++position;
                    if(!run_command(command)) return failure(error, error_offset);
                    skip_space();
                }
                return success();
            }

        private:
            static bool is_command(char c)
            {
                switch(c)
                {
                    case 'M':
                    case 'm':
                    case 'L':
                    case 'l':
                    case 'H':
                    case 'h':
                    case 'V':
                    case 'v':
                    case 'C':
                    case 'c':
                    case 'S':
                    case 's':
                    case 'Q':
                    case 'q':
                    case 'T':
                    case 't':
                    case 'A':
                    case 'a':
                    case 'Z':
                    case 'z': return true;
                    default: return false;
                }
            }

            bool at_end() const { return text[position] == '\0'; }
            void skip_space()
            {
                while(is_space(text[position])) ++position;
            }

            svg_path_result success() const { return svg_path_result{true, position, ""}; }
            static svg_path_result failure(const char* message, std::size_t offset)
            {
                return svg_path_result{false, offset, message};
            }
            bool fail(const char* message, std::size_t offset)
            {
                error        = message;
                error_offset = offset;
                return false;
            }

            // One command letter's argument sets, repeated while numbers follow.
            bool run_command(char command)
            {
                const bool relative = command >= 'a';
                const char kind     = relative ? char(command - 'a' + 'A') : command;
                if(kind == 'Z')
                {
                    path->end_poly(flag_close);
                    current_x = start_x;
                    current_y = start_y;
                    closed    = true;
                    previous  = 'Z';
                    return true;
                }
                char repeat = kind;
                for(;;)
                {
                    skip_space();
                    if(!argument_set(repeat, relative)) return false;
                    // After a move_to, further pairs are line_to.
                    if(repeat == 'M') repeat = 'L';
                    // A comma or spaces, then another set when a number follows.
                    skip_space();
                    if(text[position] == ',')
                    {
                        // A comma must be followed by another set.
                        ++position;
                        skip_space();
                        if(!starts_number(text[position])) return fail(expected_number, position);
                        continue;
                    }
                    if(!starts_number(text[position])) return true;
                }
            }

            // Reads n numbers (and flags where the arc has them) into values.
            bool read_arguments(double* values, unsigned n, bool arc)
            {
                for(unsigned i = 0; i < n; ++i)
                {
                    if(i > 0) separator();
                    const bool flag = arc && (i == 3 || i == 4);
                    if(flag ? !read_flag(values + i) : !read_number(values + i)) return false;
                }
                return true;
            }

            // Optional spaces, at most one comma, spaces.
            void separator()
            {
                skip_space();
                if(text[position] == ',')
                {
                    ++position;
                    skip_space();
                }
            }

            bool read_flag(double* value)
            {
                const char c = text[position];
                if(c != '0' && c != '1') return fail(expected_flag, position);
                *value = c == '1' ? 1.0 : 0.0;
                ++position;
                return true;
            }

            // sign? (digits ("." digits?)? | "." digits) (("e" | "E") sign? digits)?
            bool read_number(double* value)
            {
                const std::size_t begin = position;
                std::size_t p           = position;
                bool negative           = false;
                if(text[p] == '+' || text[p] == '-')
                {
                    negative = text[p] == '-';
                    ++p;
                }
                std::uint64_t significand = 0;
                long exponent             = 0; // decimal exponent of the significand's last digit
                unsigned kept             = 0; // significant digits held in significand
                bool any_digit            = false;
                for(; is_digit(text[p]); ++p)
                {
                    any_digit = true;
                    if(kept < 19)
                    {
                        significand = significand * 10 + std::uint64_t(text[p] - '0');
                        if(significand) ++kept;
                    }
                    else
                        ++exponent; // a digit beyond what the significand holds
                }
                if(text[p] == '.')
                {
                    ++p;
                    for(; is_digit(text[p]); ++p)
                    {
                        any_digit = true;
                        if(kept < 19)
                        {
                            significand = significand * 10 + std::uint64_t(text[p] - '0');
                            if(significand) ++kept;
                            --exponent;
                        }
                    }
                }
                if(!any_digit) return fail(expected_number, begin);
                // An exponent only when digits follow the e (and its sign).
                if(text[p] == 'e' || text[p] == 'E')
                {
                    std::size_t q          = p + 1;
                    bool exponent_negative = false;
                    if(text[q] == '+' || text[q] == '-')
                    {
                        exponent_negative = text[q] == '-';
                        ++q;
                    }
                    if(is_digit(text[q]))
                    {
                        long written = 0;
                        for(; is_digit(text[q]); ++q)
                        {
                            if(written < 100000) written = written * 10 + (text[q] - '0');
                        }
                        exponent += exponent_negative ? -written : written;
                        p = q;
                    }
                }
                const double magnitude = decimal_value(significand, exponent);
                if(!std::isfinite(magnitude)) return fail(out_of_range, begin);
                *value   = negative ? -magnitude : magnitude;
                position = p;
                return true;
            }

            // After a close, drawing goes on from the closed sub-path's first point.
            void reopen()
            {
                if(!closed) return;
                path->move_to(start_x, start_y);
                closed = false;
            }

            // The control point a smooth curve reflects: the previous one of the
            // same order of curve, or the current point.
            void reflected(char smooth_of, double* x, double* y) const
            {
                if(previous == smooth_of || previous == char(smooth_of == 'C' ? 'S' : 'T'))
                {
                    *x = 2.0 * current_x - control_x;
                    *y = 2.0 * current_y - control_y;
                }
                else
                {
                    *x = current_x;
                    *y = current_y;
                }
            }

            bool argument_set(char kind, bool relative)
            {
                double v[7];
                const double ox = relative ? current_x : 0.0;
                const double oy = relative ? current_y : 0.0;
                switch(kind)
                {
                    case 'M':
                        if(!read_arguments(v, 2, false)) return false;
                        current_x = start_x = v[0] + ox;
                        current_y = start_y = v[1] + oy;
                        path->move_to(current_x, current_y);
                        closed = false;
                        break;
                    case 'L':
                        if(!read_arguments(v, 2, false)) return false;
                        line(v[0] + ox, v[1] + oy);
                        break;
                    case 'H':
                        if(!read_arguments(v, 1, false)) return false;
                        line(v[0] + ox, current_y);
                        break;
                    case 'V':
                        if(!read_arguments(v, 1, false)) return false;
                        line(current_x, v[0] + oy);
                        break;
                    case 'C':
                        if(!read_arguments(v, 6, false)) return false;
                        cubic(v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy, v[4] + ox, v[5] + oy);
                        break;
                    case 'S':
                    {
                        if(!read_arguments(v, 4, false)) return false;
                        double x1, y1;
                        reflected('C', &x1, &y1);
                        cubic(x1, y1, v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy);
                        break;
                    }
                    case 'Q':
                        if(!read_arguments(v, 4, false)) return false;
                        quadratic(v[0] + ox, v[1] + oy, v[2] + ox, v[3] + oy);
                        break;
                    case 'T':
                    {
                        if(!read_arguments(v, 2, false)) return false;
                        double x1, y1;
                        reflected('Q', &x1, &y1);
                        quadratic(x1, y1, v[0] + ox, v[1] + oy);
                        break;
                    }
                    case 'A':
                        if(!read_arguments(v, 7, true)) return false;
                        arc(v[0], v[1], v[2], v[3] > 0.5, v[4] > 0.5, v[5] + ox, v[6] + oy);
                        break;
                    default: return fail(expected_command, position);
                }
                previous = kind;
                return true;
            }

            void line(double x, double y)
            {
                reopen();
                path->line_to(x, y);
                current_x = x;
                current_y = y;
            }

            void cubic(double x1, double y1, double x2, double y2, double x, double y)
            {
                reopen();
                path->curve4(x1, y1, x2, y2, x, y);
                control_x = x2;
                control_y = y2;
                current_x = x;
                current_y = y;
            }

            void quadratic(double x1, double y1, double x, double y)
            {
                reopen();
                path->curve3(x1, y1, x, y);
                control_x = x1;
                control_y = y1;
                current_x = x;
                current_y = y;
            }

            // SVG's arc: radii too small to reach the end point grow, in
            // proportion, until they just do (the path storage would draw a
            // line where they fall far short).
            void arc(double rx, double ry, double degrees, bool large_arc, bool sweep, double x, double y)
            {
                reopen();
                rx                   = std::fabs(rx);
                ry                   = std::fabs(ry);
                const double radians = degrees * (pi / 180.0);
                if(rx > 0.0 && ry > 0.0)
                {
                    double s, c;
                    math::sincos(radians, &s, &c);
                    const double hx = (current_x - x) * 0.5, hy = (current_y - y) * 0.5;
                    const double px = c * hx + s * hy, py = -s * hx + c * hy;
                    const double lambda = (px * px) / (rx * rx) + (py * py) / (ry * ry);
                    if(lambda > 1.0 && std::isfinite(lambda))
                    {
                        // Rounding may leave them a hair short; arc_to then
                        // enlarges them itself by as little.
                        const double grow = std::sqrt(lambda);
                        rx *= grow;
                        ry *= grow;
                    }
                }
                path->arc_to(rx, ry, radians, large_arc, sweep, x, y);
                current_x = x;
                current_y = y;
            }

            const char* text;
            std::size_t position; // next byte to read
            path_storage* path;
            double current_x; // the current point
            double current_y;
            double start_x; // first point of the current sub-path
            double start_y;
            double control_x; // last control point of the previous curve
            double control_y;
            char previous; // kind of the previous command (upper case), 0 before any
            bool closed;   // the sub-path was just closed: the next segment reopens it
            const char* error;
            std::size_t error_offset;
        };
    }

    svg_path_result parse_svg_path(const char* d, path_storage& out)
    {
        if(!d) return svg_path_result{true, 0, ""};
        path_data_parser parser(d, out);
        return parser.run();
    }
}
