// _AstroElements: the time and element array every element set shares.
#include "vorn/data/elements/orbit_parameters.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject _AstroElements_Type;
double* data_ptr(_AstroElements* self) { return self->_elements; }
_AstroElements_table table{data_ptr};

vorn::signature new_sig{"__cinit__", 0, {"time"}};

PyObject* tp_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
    PyObject* a[1];
    double time = 0.0;
    if (!vorn::parse_args(new_sig, args, kwds, a) || !vorn::unpack(new_sig, a, time))
        return nullptr;
    PyObject* o = vorn::new_with_table(t, &table);
    if (o) reinterpret_cast<_AstroElements*>(o)->_time = time;
    return o;
}

PyGetSetDef getset[] = {
    vorn::rw<&_AstroElements::_time>("time", "Time DS1950 UTC associated with the elements"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const char* doc =
    "A base class for different element sets.\n\n"
    "Parameters:\n"
    "    time: The time in DS1950 UTC to associate with the element set.";

int exec(PyObject* m) {
    return vorn::define_class(m, _AstroElements_Type,
                              {.name = "vorn.data.elements.orbit_parameters._AstroElements",
                               .size = sizeof(_AstroElements),
                               .doc = doc,
                               .new_ = tp_new,
                               .getset = getset,
                               .table = &table,
                               .refuse_pickling = vorn::nontrivial_cinit});
}

}  // namespace

VORN_MODULE(orbit_parameters, "vorn.data.elements.orbit_parameters", exec)
