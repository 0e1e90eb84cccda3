// Satellite state records: plain values naming their frame. States built
// without a position or velocity share the module's two default vectors.
#include "vorn/data/elements/orbit_snapshot.hpp"
#include "vexlib/import_all.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject _AstroState_Type, ECI_Date_Type, ECI_J2K_Type, ECR_Type, EFG_Type;
PyTypeObject* Vector3_Type = nullptr;
// Made once at import and kept for the life of the process.
PyObject* default_pos = nullptr;
PyObject* default_vel = nullptr;

_AstroState* self_of(PyObject* o) { return reinterpret_cast<_AstroState*>(o); }

vorn::signature new_sig{"__cinit__", 0, {"time", "pos", "vel"}};

PyObject* tp_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
    PyObject* a[3];
    double time = 0.0;
    PyObject* pos = default_pos;
    PyObject* vel = default_vel;
    if (!vorn::parse_args(new_sig, args, kwds, a) ||
        !vorn::unpack(new_sig, a, time, vorn::object_arg{pos, Vector3_Type},
                      vorn::object_arg{vel, Vector3_Type}))
        return nullptr;
    PyObject* o = t->tp_alloc(t, 0);
    if (!o) return nullptr;
    _AstroState* s = self_of(o);
    s->time = time;
    s->pos = Py_NewRef(pos);
    s->vel = Py_NewRef(vel);
    return o;
}

int traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(self_of(self)->pos);
    Py_VISIT(self_of(self)->vel);
    return 0;
}

int clear(PyObject* self) {
    vorn::assign_field(self_of(self)->pos, Py_None);
    vorn::assign_field(self_of(self)->vel, Py_None);
    return 0;
}

void dealloc(PyObject* self) {
    PyObject_GC_UnTrack(self);
    Py_CLEAR(self_of(self)->pos);
    Py_CLEAR(self_of(self)->vel);
    Py_TYPE(self)->tp_free(self);
}

PyGetSetDef getset[] = {
    vorn::ro<&_AstroState::time>("time", "Satellite state epoch time in DS1950 UTC."),
    vorn::ro_object<&_AstroState::pos>("pos", "Satellite state position in km"),
    vorn::ro_object<&_AstroState::vel>("vel", "Satellite state velocity in km/s"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int define(PyObject* m, PyTypeObject& type, const char* name, const char* doc,
           PyTypeObject* base, size_t size) {
    return vorn::define_class(m, type,
                              {.name = name,
                               .size = size,
                               .doc = doc,
                               .base = base,
                               .new_ = tp_new,
                               .dealloc = dealloc,
                               .traverse = traverse,
                               .clear = clear,
                               .getset = base ? nullptr : getset,
                               .refuse_pickling = vorn::nontrivial_cinit});
}

int exec(PyObject* m) {
    PyTypeObject* b = &_AstroState_Type;
    if (define(m, _AstroState_Type, "vorn.data.elements.orbit_snapshot._AstroState",
               "A base class for different satellite state data.", nullptr,
               sizeof(_AstroState)) < 0 ||
        define(m, ECI_Date_Type, "vorn.data.elements.orbit_snapshot.ECI_Date",
               "A satellite state in the ECI coordinate frame of TEME of Date", b,
               sizeof(ECI_Date)) < 0 ||
        define(m, ECI_J2K_Type, "vorn.data.elements.orbit_snapshot.ECI_J2K",
               "A satellite state in the ECI coordinate frame of J2K", b, sizeof(ECI_J2K)) < 0 ||
        define(m, ECR_Type, "vorn.data.elements.orbit_snapshot.ECR",
               "A satellite state in the ECR coordinate frame", b, sizeof(ECR)) < 0 ||
        define(m, EFG_Type, "vorn.data.elements.orbit_snapshot.EFG",
               "A satellite state in the EFG coordinate frame", b, sizeof(EFG)) < 0)
        return -1;
    if (!(Vector3_Type = vexlib::import_vector_classes())) return -1;
    PyObject* vector3 = reinterpret_cast<PyObject*>(Vector3_Type);
    if (!(default_pos = PyObject_CallNoArgs(vector3))) return -1;
    if (!(default_vel = PyObject_CallNoArgs(vector3))) return -1;
    return 0;
}

}  // namespace

VORN_MODULE(orbit_snapshot, "vorn.data.elements.orbit_snapshot", exec)
