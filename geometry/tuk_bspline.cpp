// Natural cubic spline: tridiagonal solve for the second derivatives and
// evaluation of the cubic pieces and of the straight end continuations.
#include "tuk_bspline.h"

namespace tuk
{
    bspline::bspline() :
            point_capacity(0), num_points(0), abscissae(nullptr), ordinates(nullptr),
            second_derivatives(nullptr), last_interval(-1)
    {
    }

    // Delegating first gives init() a null pointer and zero capacity to work from, since it reads
    // the capacity and deletes the old array.
    bspline::bspline(int num) : bspline() { init(num); }

    bspline::bspline(int num, const double* x, const double* y) : bspline() { init(num, x, y); }

    // The abscissae and ordinates point into this same array, so this one delete frees them too.
    bspline::~bspline() { delete[] second_derivatives; }

    // Growing discards the old array with its points. A smaller request keeps the array and its
    // capacity, so add_point() still accepts points up to the old capacity.
    void bspline::init(int max)
    {
        if(max > 2 && max > point_capacity)
        {
            // One array laid out as [second derivatives | abscissae | ordinates
            // | prepare's working rows], so that preparing again allocates
            // nothing. Zeroed, so that evaluating before prepare() reads
            // defined values.
            delete[] second_derivatives;
            // Six rows of max doubles: for max = 10, the abscissae start at 10, the ordinates at
            // 20 and the working rows at 30, 40 and 50.
            second_derivatives = new double[working_rows_offset * max + 3 * max]();
            point_capacity     = max;
            abscissae          = second_derivatives + max;
            ordinates          = second_derivatives + 2 * max;
        }
        num_points    = 0;
        last_interval = -1;
    }

    void bspline::add_point(double x, double y)
    {
        if(num_points < point_capacity)
        {
            abscissae[num_points] = x;
            ordinates[num_points] = y;
            ++num_points;
        }
    }

    void bspline::prepare()
    {
        if(num_points > 2)
        {
            const int n = num_points;
            for(int k = 0; k < n; ++k) second_derivatives[k] = 0.0;

            // The system complement[k] M[k-1] + 2 M[k] + ratio[k] M[k+1] = rhs[k],
            // with M[0] = M[n-1] = 0 (natural ends).
            // The first entry of each working row is read before any is
            // written (as the zero of the natural end).
            double* ratio      = second_derivatives + working_rows_offset * point_capacity;
            double* complement = ratio + point_capacity;
            double* rhs        = complement + point_capacity;
            ratio[0] = complement[0] = rhs[0] = 0.0;

            double d = abscissae[1] - abscissae[0];
            double e = (ordinates[1] - ordinates[0]) / d;
            // h and f carry the width and slope of the interval left of point k, d and e those of
            // the right one. For points (0,0), (1,1), (2,0), k = 1 gives ratio 0.5, complement 0.5
            // and rhs 6 * (-1 - 1) / 2 = -6.
            for(int k = 1; k < n - 1; ++k)
            {
                const double h = d;
                d              = abscissae[k + 1] - abscissae[k];
                const double f = e;
                e              = (ordinates[k + 1] - ordinates[k]) / d;
                ratio[k]       = d / (h + d);
                complement[k]  = 1.0 - ratio[k];
                rhs[k]         = 6.0 * (e - f) / (h + d);
            }

            // Forward elimination; ratio[0] and rhs[0] are zero.
            for(int k = 1; k < n - 1; ++k)
            {
                // With increasing abscissae ratio and complement lie between 0 and 1, so the
                // divisor stays above 1 and no pivoting is needed.
                const double p = 1.0 / (complement[k] * ratio[k - 1] + 2.0);
                // From here row k reads M[k] = ratio[k] * M[k+1] + rhs[k]; in the three-point
                // example rhs[1] becomes -3.
                ratio[k] *= -p;
                rhs[k] = p * (rhs[k] - complement[k] * rhs[k - 1]);
            }

            // Back substitution; M[0] comes out as 0.
            second_derivatives[n - 1] = 0.0;
            // M[n-1] is zero, so rhs alone is the solution here. The ratio row now takes over the
            // solved values, which the loop below reads as ratio[k + 1].
            ratio[n - 2]              = rhs[n - 2];
            second_derivatives[n - 2] = rhs[n - 2];
            for(int k = n - 3; k >= 0; --k)
            {
                ratio[k]              = ratio[k] * ratio[k + 1] + rhs[k];
                second_derivatives[k] = ratio[k];
            }
        }
        last_interval = -1;
    }

    void bspline::init(int num, const double* x, const double* y)
    {
        if(num > 2)
        {
            init(num);
            for(int i = 0; i < num; ++i) add_point(x[i], y[i]);
            prepare();
        }
        // With num of 2 or less the earlier points and their solution stay in place.
        last_interval = -1;
    }

    void bspline::bsearch(int n, const double* x, double x0, int* i)
    {
        // The loop keeps x[*i] <= x0 < x[j] and halves the gap. For x = 0, 1, 2, 3 and x0 = 2, the
        // lower bound goes 0, 1, 2 and the result is 2. A NaN ends at n - 2, still a valid
        // interval.
        int j = n - 1;
        *i    = 0;
        if(j <= 1) return;
        do {
            const int k = (*i + j) / 2;
            // An unordered comparison (NaN) moves the lower bound.
            if(x0 < x[k])
                j = k;
            else
                *i = k;
        } while(j - *i > 1);
    }

    // a, b and h are all zero or negative inside the interval, so the signs cancel. At x =
    // abscissae[i], a is 0 and b equals h, the second-derivative terms cancel and ordinates[i]
    // remains.
    double bspline::interpolation(double x, int i) const
    {
        const int j     = i + 1;
        const double h  = abscissae[i] - abscissae[j]; // negative
        const double a  = abscissae[i] - x;
        const double b  = x - abscissae[j];
        const double mi = second_derivatives[i];
        const double mj = second_derivatives[j];
        return (a * a * a * mj + b * b * b * mi) / 6.0 / h +
               ((ordinates[j] - mj * h * h / 6.0) * a + (ordinates[i] - mi * h * h / 6.0) * b) / h;
    }

    double bspline::extrapolation_left(double x) const
    {
        // The factor is the first cubic's slope at its left end, where the second derivative is
        // zero. In the three-point example it is 1 + 3 / 6 = 1.5, so x = -1 gives -1.5.
        const double d = abscissae[1] - abscissae[0];
        return ordinates[0] +
               (x - abscissae[0]) * ((ordinates[1] - ordinates[0]) / d - d * second_derivatives[1] / 6.0);
    }

    double bspline::extrapolation_right(double x) const
    {
        const int last = num_points - 1;
        const double d = abscissae[last] - abscissae[last - 1];
        return ordinates[last] + (x - abscissae[last]) * ((ordinates[last] - ordinates[last - 1]) / d +
                                                          d * second_derivatives[last - 1] / 6.0);
    }

    double bspline::get(double x) const
    {
        if(num_points < 3) return 0.0;
        if(x < abscissae[0]) return extrapolation_left(x);
        // The last abscissa itself goes this way and yields the last ordinate, because bsearch()
        // needs x below it.
        if(x >= abscissae[num_points - 1]) return extrapolation_right(x);
        int i;
        bsearch(num_points, abscissae, x, &i);
        return interpolation(x, i);
    }

    // Although const, this writes last_interval, so concurrent calls on one spline need outside
    // locking.
    double bspline::get_stateful(double x) const
    {
        if(num_points < 3) return 0.0;
        if(x < abscissae[0]) return extrapolation_left(x);
        if(x >= abscissae[num_points - 1]) return extrapolation_right(x);

        const int k = last_interval;
        if(k >= 0 && abscissae[k] <= x && x <= abscissae[k + 1])
        {
            // still in the remembered interval
        }
        else if(k >= 0 && k < num_points - 2 && abscissae[k + 1] <= x && x <= abscissae[k + 2])
        {
            // The k < num_points - 2 test keeps abscissae[k + 2] inside the point set.
            last_interval = k + 1;
        }
        else if(k > 0 && abscissae[k - 1] <= x && x <= abscissae[k]) { last_interval = k - 1; }
        else { bsearch(num_points, abscissae, x, &last_interval); }
        return interpolation(x, last_interval);
    }
}
