// CovarianceDiagonal, CovarianceSigma6, Covariance33, Covariance66.
#include "vorn/data/covariance.hpp"

namespace {

constexpr char data_doc[] = "The values, row by row (a view of the record's storage).";

#define COVARIANCE(Class, doc)                                                         \
    constexpr char name_##Class[] = "vorn.data.covariance." #Class;                    \
    constexpr char doc_##Class[] = doc;                                                \
    using Class##_class = data::array_class<Class, Class##_table, name_##Class, doc_##Class, data_doc>;
COVARIANCE(CovarianceDiagonal, "Diagonal of a 6x6 position/velocity covariance (variances).")
COVARIANCE(CovarianceSigma6, "Six sigmas of position and velocity.")
COVARIANCE(Covariance33, "A 3x3 covariance matrix, row by row.")
COVARIANCE(Covariance66, "A 6x6 covariance matrix, row by row.")

int exec(PyObject* m) {
    if (VORN_ADD_ARRAY_CLASS(m, CovarianceDiagonal_class) < 0 ||
        VORN_ADD_ARRAY_CLASS(m, CovarianceSigma6_class) < 0 ||
        VORN_ADD_ARRAY_CLASS(m, Covariance33_class) < 0)
        return -1;
    return VORN_ADD_ARRAY_CLASS(m, Covariance66_class);
}

}  // namespace

VORN_MODULE(covariance, "vorn.data.covariance", exec)
