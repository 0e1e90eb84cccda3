// LamodLook: look angles and the sensor's and satellite's states at one time.
#include "vorn/data/lamod/gaze_look.hpp"
#include "vorn/data/pos_vel_llh.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using Self = LamodLook;
PyTypeObject LamodLook_Type;
PyTypeObject* PosVelLLH_Type = nullptr;
double* data_ptr(Self* self) { return self->look_array; }
LamodLook_table table{data_ptr};

Self* self_of(PyObject* o) { return reinterpret_cast<Self*>(o); }

PyObject* tp_new(PyTypeObject* t, PyObject*, PyObject*) {
    vorn::ref o = vorn::ref::steal(vorn::new_with_table(t, &table));
    if (!o) return nullptr;
    Self* s = self_of(o.get());
    s->look_code = -1;
    PyObject* make = reinterpret_cast<PyObject*>(PosVelLLH_Type);
    if (!(s->sen_elts = PyObject_CallNoArgs(make))) return nullptr;
    if (!(s->sat_elts = PyObject_CallNoArgs(make))) return nullptr;
    return o.release();
}

int traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(self_of(self)->sen_elts);
    Py_VISIT(self_of(self)->sat_elts);
    return 0;
}

int clear(PyObject* self) {
    vorn::assign_field(self_of(self)->sen_elts, Py_None);
    vorn::assign_field(self_of(self)->sat_elts, Py_None);
    return 0;
}

void dealloc(PyObject* self) {
    PyObject_GC_UnTrack(self);
    Py_CLEAR(self_of(self)->sen_elts);
    Py_CLEAR(self_of(self)->sat_elts);
    Py_TYPE(self)->tp_free(self);
}

PyGetSetDef getset[] = {
    vorn::ro<&Self::look_code>(
        "look_code", "look_code: 0=valid look; 1=Fail horizon break test; 2=Fail sensor's limit tests"),
    vorn::view<&Self::look_array>(
        "look_array", "look output data: ds50UTC, mse, el (deg), az (deg), range (km), rangeRate (km/s)"),
    vorn::rw_at<&Self::look_array, 0>("time_utc", "Days Since 1950 UTC (time_utc) in days"),
    vorn::rw_at<&Self::look_array, 1>("time_mse", "Minutes Since Epoch (time_mse) in minutes"),
    vorn::rw_at<&Self::look_array, 2>("el", "Elevation (el) in degrees"),
    vorn::rw_at<&Self::look_array, 3>("az", "Azimuth (az) in degrees"),
    vorn::rw_at<&Self::look_array, 4>("rng", "Range (rng) in km"),
    vorn::rw_at<&Self::look_array, 5>("rng_rate", "Range Rate (rng_rate) in km/sec"),
    vorn::ro_object<&Self::sen_elts>("sen_elts", "sensor's PosVelLLH position, velocity, llh"),
    vorn::ro_object<&Self::sat_elts>("sat_elts", "satellite's PosVelLLH position, velocity, llh"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const char* doc =
    "Look angle data\n\n"
    "    look_code: 0=valid look; 1=Fail horizon break test; 2=Fail sensor's limit tests\n"
    "    look_array: ds50UTC, mse, el (deg), az (deg), range (km), rangeRate (km/s)\n"
    "    sen_elts: sensor's position, velocity and llh (PosVelLLH)\n"
    "    sat_elts: satellite's position, velocity and llh (PosVelLLH)\n\n"
    "Used in:\n"
    "    LamodService.LamodComputeLookAngle";

int exec(PyObject* m) {
    if (vorn::define_class(m, LamodLook_Type,
                           {.name = "vorn.data.lamod.gaze_look.LamodLook",
                            .size = sizeof(Self),
                            .doc = doc,
                            .new_ = tp_new,
                            .dealloc = dealloc,
                            .traverse = traverse,
                            .clear = clear,
                            .getset = getset,
                            .table = &table,
                            .refuse_pickling = vorn::nontrivial_cinit}) < 0)
        return -1;
    PosVelLLH_table* pvt;
    PosVelLLH_Type = vorn::import_class("vorn.data.pos_vel_llh", "PosVelLLH", sizeof(PosVelLLH), pvt);
    return PosVelLLH_Type ? 0 : -1;
}

}  // namespace

VORN_MODULE(gaze_look, "vorn.data.lamod.gaze_look", exec)
