// MeanKeplarianElements: the mean Keplerian element set. Unlike its bases it
// pickles, identified by the checksum of its member list.
#include "vorn/data/elements/averaged_conic_elements.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using Self = _AstroElements;
PyTypeObject MeanKeplarianElements_Type;
PyTypeObject* Base = nullptr;
MeanKeplarianElements_table table;

PyObject* tp_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
    PyObject* o = Base->tp_new(t, args, kwds);
    if (o) reinterpret_cast<Self*>(o)->__pyx_vtab = &table;
    return o;
}

PyObject* get_state(PyObject* self) {
    const Self* s = reinterpret_cast<Self*>(self);
    vorn::ref elements = vorn::ref::steal(PyList_New(6));
    if (!elements) return nullptr;
    for (Py_ssize_t i = 0; i < 6; ++i) {
        PyObject* x = PyFloat_FromDouble(s->_elements[i]);
        if (!x) return nullptr;
        PyList_SET_ITEM(elements.get(), i, x);
    }
    return Py_BuildValue("(Od)", elements.get(), s->_time);
}

bool set_members(PyObject* self, PyObject* state) {
    Self* s = reinterpret_cast<Self*>(self);
    PyObject* elements = vorn::state_item(state, 0);
    if (!elements || !vorn::assign_array(elements, s->_elements)) return false;
    PyObject* time = vorn::state_item(state, 1);
    return time && vorn::to_double(time, s->_time);
}

vorn::pickle_spec pickling{"__pyx_unpickle_MeanKeplarianElements", 0xc8abca0,
                           "_elements, _time", 2, get_state, set_members};

PyMethodDef methods[] = {
    VORN_PICKLING_METHODS(pickling),
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef getset[] = {
    vorn::rw_at<&Self::_elements, 0>("a", "semi major axis (a) in km"),
    vorn::rw_at<&Self::_elements, 1>("ecc", "eccentricity (ecc) unitless"),
    vorn::rw_at<&Self::_elements, 2>("inc", "inclination  (inc) in degrees"),
    vorn::rw_at<&Self::_elements, 3>("ma", "mean anomaly (ma) in degrees"),
    vorn::rw_at<&Self::_elements, 4>("raan", "right ascension of the ascending node (raan) in degrees"),
    vorn::rw_at<&Self::_elements, 5>("aop", "argument of perigee (aop) in degrees"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const char* doc =
    "Mean Keplarian Orbital Elements\n\n"
    "    index  element  unit\n"
    "    0      a        km\n"
    "    1      ecc      unitless\n"
    "    2      inc      degrees\n"
    "    3      ma       degrees\n"
    "    4      raan     degrees\n"
    "    5      aop      degrees\n\n"
    "Used in:\n"
    "    AstroFuncService.KepToEqnx\n"
    "    AstroFuncService.KepToPosVel\n"
    "    AstroFuncService.KepToUVW\n"
    "    AstroFuncService.EqnxToKep\n"
    "    AstroFuncService.PosVelToKep\n"
    "    AstroFuncService.PosVelMuToKep\n"
    "    AstroFuncService.SolveKepEqtn\n"
    "    AstroFuncService.CompTrueAnomaly\n"
    "    AstroFuncService.KepOscToMean\n"
    "    Sgp4PropService.Sgp4PosVelToKep";

int exec(PyObject* m) {
    _AstroElements_table* t;
    if (!vorn::import_class("vorn.data.elements.orbit_parameters", "_AstroElements",
                            sizeof(_AstroElements), t))
        return -1;
    KeplarianElements_table* base_table;
    Base = vorn::import_class("vorn.data.elements.keplarian_elements", "KeplarianElements",
                              sizeof(KeplarianElements), base_table);
    if (!Base) return -1;
    table.data_ptr = base_table->data_ptr;
    if (vorn::define_class(
            m, MeanKeplarianElements_Type,
            {.name = "vorn.data.elements.averaged_conic_elements.MeanKeplarianElements",
             .size = sizeof(MeanKeplarianElements),
             .doc = doc,
             .base = Base,
             .new_ = tp_new,
             .methods = methods,
             .getset = getset,
             .table = &table}) < 0)
        return -1;
    return vorn::enable_pickling<pickling>(m, &MeanKeplarianElements_Type);
}

}  // namespace

VORN_MODULE(averaged_conic_elements, "vorn.data.elements.averaged_conic_elements", exec)
