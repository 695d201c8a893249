// The elementary functions of tuk_math.h.
#include "tuk_math.h"

#include <algorithm>
#include <cmath>

namespace tuk
{
    namespace math
    {
        double sin(double a) { return std::sin(a); }
        double cos(double a) { return std::cos(a); }
        void sincos(double a, double* s, double* c)
        {
            *s = std::sin(a);
            *c = std::cos(a);
        }
        double atan2(double y, double x) { return std::atan2(y, x); }
        double acos(double x) { return std::acos(std::min(1.0, std::max(-1.0, x))); }
        double asin(double x) { return std::asin(std::min(1.0, std::max(-1.0, x))); }
        double exp(double x) { return std::exp(x); }
        double log(double x) { return std::log(x); }
        double pow(double x, double y) { return std::pow(x, y); }
        double hypot(double x, double y) { return std::hypot(x, y); }
    }
}
