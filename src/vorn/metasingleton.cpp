// Metasingleton: the metaclass of the package's singleton classes. Calling a
// class made with it returns one shared instance, kept only once its
// construction succeeded (a failed first construction is simply retried).
#include "vorn/runtime/runtime.hpp"

namespace {

PyObject* instances = nullptr;  // {class: instance}
PyTypeObject Metasingleton_Type;

PyObject* meta_call(PyObject* cls, PyObject* args, PyObject* kwds) {
    PyObject* inst = PyDict_GetItemWithError(instances, cls);
    if (inst) return Py_NewRef(inst);
    if (PyErr_Occurred()) return nullptr;
    vorn::ref made = vorn::ref::steal(PyType_Type.tp_call(cls, args, kwds));
    if (!made) return nullptr;
    // A construction that re-entered the class keeps the instance made first.
    return Py_XNewRef(PyDict_SetDefault(instances, cls, made.get()));
}

// Called on a class with the class: forgets its instance, if it has one.
PyObject* delete_instance(PyObject*, PyObject* cls) {
    if (PyDict_DelItem(instances, cls) < 0) {
        if (!PyErr_ExceptionMatches(PyExc_KeyError)) return nullptr;
        PyErr_Clear();
    }
    Py_RETURN_NONE;
}

PyMethodDef meta_methods[] = {
    {"_deleteInstance", delete_instance, METH_O | METH_CLASS,
     "Forget the single instance of the given class."},
    {nullptr, nullptr, 0, nullptr},
};

int exec(PyObject* m) {
    if (!(instances = PyDict_New())) return -1;
    return vorn::define_class(m, Metasingleton_Type,
                              {.name = "vorn.metasingleton.Metasingleton",
                               .size = sizeof(PyHeapTypeObject),
                               .doc = "Metaclass of classes with one shared instance.",
                               .base = &PyType_Type,
                               .methods = meta_methods,
                               .call = meta_call});
}

}  // namespace

VORN_MODULE(metasingleton, "vorn.metasingleton", exec)
