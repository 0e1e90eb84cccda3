// CovarianceDiagonal, CovarianceSigma6, Covariance33, Covariance66.
#include "vorn/data/covariance.hpp"
#include "vorn/runtime/list_class.hpp"

namespace {

// Binds list_class to a fixed_array view over C::data, so each class's Python data covers the
// record's own inline storage: 6, 6, 9 or 36 doubles, as sized by the header's VORN_ARRAY_STRUCT
// lines.
template <class C, class Table>
using array = vorn::list_class<C, Table, vorn::fixed_array<&C::data>>;

// One shared data doc serves all four classes, since every class exposes its values the same way.
constexpr char data_doc[] = "The values, row by row (a view of the record's storage).";

int exec(PyObject* m) {
    // The || chain stops at the first negative define, so later classes are not defined after a
    // failure and exec returns -1.
    if (array<CovarianceDiagonal, CovarianceDiagonal_table>::define(
            m, {.name = VORN_CLASS_NAME(CovarianceDiagonal),
                .doc = "Diagonal of a 6x6 position/velocity covariance (variances).",
                .data_doc = data_doc}) < 0 ||
        array<CovarianceSigma6, CovarianceSigma6_table>::define(
            m, {.name = VORN_CLASS_NAME(CovarianceSigma6),
                .doc = "Six sigmas of position and velocity.",
                .data_doc = data_doc}) < 0 ||
        array<Covariance33, Covariance33_table>::define(
            m, {.name = VORN_CLASS_NAME(Covariance33),
                .doc = "A 3x3 covariance matrix, row by row.",
                .data_doc = data_doc}) < 0)
        return -1;
    // The last class's result is returned as it stands, so its 0 or negative outcome becomes
    // exec's.
    return array<Covariance66, Covariance66_table>::define(
        m, {.name = VORN_CLASS_NAME(Covariance66),
            .doc = "A 6x6 covariance matrix, row by row.",
            .data_doc = data_doc});
}

}  // namespace

VORN_MODULE(covariance, exec)
