// Satellite state records: plain values naming their frame. States built
// without a position or velocity share the module's two default vectors.
#include "vorn/data/elements/orbit_snapshot.hpp"
#include "vexlib/import_all.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = _AstroState;
PyTypeObject _AstroState_Type, ECI_Date_Type, ECI_J2K_Type, ECR_Type, EFG_Type;
// Filled in exec only after the record classes are defined. The pos and vel fields hold this
// variable's address, so their type check sees whatever type is stored here when it runs.
PyTypeObject* Vector3_Type = nullptr;
// Made once at import and kept for the life of the process.
PyObject* default_pos = nullptr;
PyObject* default_vel = nullptr;

// pos and vel are typed to Vector3 and fall back to default_pos and default_vel. Every state built
// without them therefore holds the same two shared objects, not fresh vectors.
const vorn::field fields[] = {
    {"time", &S::time, "Satellite state epoch time in DS1950 UTC."},
    vorn::field{"pos", &S::pos, "Satellite state position in km"}
        .typed<&Vector3_Type>()
        .init(&default_pos),
    vorn::field{"vel", &S::vel, "Satellite state velocity in km/s"}
        .typed<&Vector3_Type>()
        .init(&default_vel),
};

// The frame specs below point at this spec through .base, so it carries the fields and the
// read_only setting for all five classes.
const vorn::record_spec state{.name = VORN_CLASS_NAME(_AstroState),
                        .size = sizeof(S),
                        .doc = "A base class for different satellite state data.",
                        .fields = fields,
                        .read_only = true};

// The frames add nothing: construction, fields and properties are the base's.
#define FRAME(CLASS, DOC)                                                        \
    const vorn::record_spec CLASS##_spec{.name = VORN_CLASS_NAME(CLASS),         \
                                         .size = sizeof(CLASS),                  \
                                         .doc = DOC,                             \
                                         .fields = {},                           \
                                         .construct = vorn::construction::inherited, \
                                         .base = &state};
// Each FRAME expands to a spec with only a name, size and doc of its own; the rest comes from the
// state spec.
FRAME(ECI_Date, "A satellite state in the ECI coordinate frame of TEME of Date")
FRAME(ECI_J2K, "A satellite state in the ECI coordinate frame of J2K")
FRAME(ECR, "A satellite state in the ECR coordinate frame")
FRAME(EFG, "A satellite state in the EFG coordinate frame")

int exec(PyObject* m) {
    // The base spec is defined before the four frames whose specs refer to it.
    if (vorn::define_record<state>(m, _AstroState_Type) < 0 ||
        vorn::define_record<ECI_Date_spec>(m, ECI_Date_Type) < 0 ||
        vorn::define_record<ECI_J2K_spec>(m, ECI_J2K_Type) < 0 ||
        vorn::define_record<ECR_spec>(m, ECR_Type) < 0 ||
        vorn::define_record<EFG_spec>(m, EFG_Type) < 0)
        return -1;
    // The defaults can be made only after Vector3 is imported, since they are instances of it. A
    // failure from here on returns -1 with the classes already defined and a default still null.
    if (!(Vector3_Type = vexlib::import_vector_classes())) return -1;
    PyObject* vector3 = reinterpret_cast<PyObject*>(Vector3_Type);
    // Two separate calls give pos and vel distinct default objects.
    if (!(default_pos = PyObject_CallNoArgs(vector3))) return -1;
    return (default_vel = PyObject_CallNoArgs(vector3)) ? 0 : -1;
}

}  // namespace

VORN_MODULE(orbit_snapshot, exec)
