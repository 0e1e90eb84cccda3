// _AstroElements: the time and element array every element set shares.
#include "vorn/data/elements/orbit_parameters.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = _AstroElements;
PyTypeObject _AstroElements_Type;
double* data_ptr(S* self) { return self->_elements; }
_AstroElements_table table{data_ptr};

// The elements have no property here: subclasses name them.
const vorn::field fields[] = {
    {"time", &S::_time, "Time DS1950 UTC associated with the elements"},
};

const vorn::record_spec spec{.name = VORN_CLASS_NAME(_AstroElements),
                       .size = sizeof(S),
                       .doc = "A base class for different element sets.\n\n"
                              "Parameters:\n"
                              "    time: The time in DS1950 UTC to associate with the element set.",
                       .fields = fields,
                       .table = &table,
                       .describe = vorn::table_slots<_AstroElements_table>::describe};

int exec(PyObject* m) { return vorn::define_record<spec>(m, _AstroElements_Type); }

}  // namespace

VORN_MODULE(orbit_parameters, exec)
