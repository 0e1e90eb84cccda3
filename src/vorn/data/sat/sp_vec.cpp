// SpVec: a state vector with its epoch and force-model terms.
#include "vorn/data/sat/sp_vec.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = SpVec;
// The type object that define_record fills in exec.
PyTypeObject SpVec_Type;

// The macro is shared with Vcm, so any edit here changes both records.
const vorn::field fields[] = {
    VORN_SP_VEC_FIELDS(S)
};

const vorn::record_spec spec{.name = VORN_CLASS_NAME(SpVec),
                       .size = sizeof(S),
                       .doc = "Special Perturbations state vector",
                       .fields = fields,
                       .read_only = true};

// The module's only setup step; a negative result fails the import.
int exec(PyObject* m) { return vorn::define_record<spec>(m, SpVec_Type); }

}  // namespace

VORN_MODULE(sp_vec, exec)
