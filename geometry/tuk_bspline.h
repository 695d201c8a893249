/// \file
/// bspline: a one-dimensional interpolating cubic spline with natural end
/// conditions (zero second derivative at the first and the last point).
/// prepare() solves once for the second derivative at every point; get()
/// then evaluates the piecewise cubic inside the range and the straight
/// continuation along the end tangent outside it. The B-spline vertex
/// generator keeps two of these, for x and y over the vertex index.
///
/// The caller adds abscissae in strictly increasing order; they are neither
/// sorted nor checked.
#ifndef TUK_BSPLINE_H
#define TUK_BSPLINE_H

namespace tuk
{
    /// A natural cubic spline y(x) through points of increasing x, with linear extrapolation outside them.
    class bspline
    {
    public:
        /// An empty spline without storage.
        bspline();
        /// Room for num points (see init()).
        explicit bspline(int num);
        /// The spline through num points x[i], y[i] (see init()).
        bspline(int num, const double* x, const double* y);
        /// Frees the storage.
        ~bspline();

        bspline(const bspline&)            = delete;
        bspline& operator=(const bspline&) = delete;

        /// Prepares for up to max points and empties the point set. The
        /// storage only grows; a request for 2 or fewer points allocates
        /// nothing.
        void init(int max);
        /// Points beyond the capacity are dropped silently.
        void add_point(double x, double y);
        /// Solves for the second derivatives; call after the last add_point.
        void prepare();
        /// init(num), every point, prepare() -- only when num > 2.
        void init(int num, const double* x, const double* y);

        /// Value at x; 0.0 for fewer than three points.
        double get(double x) const;
        /// Same value, but the interval search starts from the interval of
        /// the previous call, so a monotone sweep costs a few comparisons.
        double get_stateful(double x) const;

        /// Index i of the interval x[i] <= x0 < x[i + 1] for x[0] <= x0 < x[n - 1];
        /// 0 when n <= 2.
        static void bsearch(int n, const double* x, double x0, int* i);

        /// Points the storage holds.
        int capacity() const { return point_capacity; }
        /// Points added.
        int size() const { return num_points; }
        /// The solved second derivative at point i, after prepare().
        double second_derivative(int i) const { return second_derivatives[i]; }

    private:
        double interpolation(double x, int i) const;
        double extrapolation_left(double x) const;
        double extrapolation_right(double x) const;

        // Where prepare's three working rows start in the storage, in units
        // of point_capacity.
        static constexpr int working_rows_offset = 3;

        int point_capacity;         // points the storage can hold; 0 before the first allocation
        int num_points;             // points added since the last init
        double* abscissae;          // x values
        double* ordinates;          // y values
        double* second_derivatives; // second derivative at each point; owns the whole storage
        mutable int last_interval;  // interval of the last get_stateful, -1 = none
    };
}

#endif
