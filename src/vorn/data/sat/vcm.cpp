// Vcm: a state vector, its force-model terms and its covariance.
#include "vorn/data/sat/vcm.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = Vcm;
// The type object that define_record fills in exec.
PyTypeObject Vcm_Type;

// cov comes after every SpVec field, matching Vcm's layout. Its 21 doubles are the lower triangle
// of a 6×6 matrix: 6·7/2 = 21.
const vorn::field fields[] = {
    VORN_SP_VEC_FIELDS(S)
    {"cov", &S::cov, "UVW position/velocity covariance, lower triangle row by row"},
};

const vorn::record_spec spec{.name = VORN_CLASS_NAME(Vcm),
                       .size = sizeof(S),
                       .doc = "Vector and covariance matrix",
                       .fields = fields,
                       .read_only = true};

// The module's only setup step; a negative result fails the import.
int exec(PyObject* m) { return vorn::define_record<spec>(m, Vcm_Type); }

}  // namespace

VORN_MODULE(vcm, exec)
