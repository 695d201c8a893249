/// \file
/// conv_transform: the converter that maps every vertex of its source through
/// an affine matrix (trans_affine). Command codes pass unchanged, and so do
/// the coordinates of non-vertex commands (end_poly, stop), which carry no
/// point. Curve control points map like any other vertex: an affine map of a
/// Bezier curve's control points is the same map of the curve, so
/// flattening may come before or after it (after, when the matrix scales,
/// so that the tolerance is in device pixels).
#ifndef TUK_CONV_TRANSFORM_H
#define TUK_CONV_TRANSFORM_H

#include "tuk_basics.h"
#include "tuk_trans_affine.h"

namespace tuk
{
    /// Maps every vertex of Source through an affine matrix; command codes unchanged.
    template <class Source, class Transformer = trans_affine> class conv_transform
    {
    public:
        /// Reads from source through matrix; both must outlive the converter (the matrix is not copied, so changing it takes effect at once).
        conv_transform(Source& source, const Transformer& matrix) : m_source(&source), m_matrix(&matrix) {}

        /// Reads from another source from now on.
        void attach(Source& source) { m_source = &source; }
        /// Maps through another matrix from now on.
        void transformer(const Transformer& matrix) { m_matrix = &matrix; }

        /// Rewinds the source.
        void rewind(unsigned path_id) { m_source->rewind(path_id); }

        /// The next vertex, mapped, and its command; cmd_stop at the end.
        unsigned vertex(double* x, double* y)
        {
            const unsigned cmd = m_source->vertex(x, y);
            if(is_vertex_cmd(cmd)) m_matrix->apply(x, y);
            return cmd;
        }

    private:
        Source* m_source;            // the input; not owned
        const Transformer* m_matrix; // the mapping; not owned
    };
}

#endif
