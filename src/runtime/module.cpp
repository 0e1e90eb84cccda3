#include "vorn/runtime/module.hpp"
#include "vorn/runtime/barrier.hpp"
#include <cstring>
#include <new>
#include <vector>

namespace vorn {

namespace detail {
bool unready = false;
}  // namespace detail

namespace {

const module_def* own = nullptr;  // this module, once executed
bool failed = false;              // ... and its execution failed (else one is under way)

// A class the module made, and its construction while it is refused.
struct made_class {
    PyTypeObject* type;
    newfunc new_;
    vectorcallfunc vectorcall;
};
std::vector<made_class>* made = nullptr;  // kept for the life of the process

const char* short_name(const char* dotted);

// The construction of a class while its module is refused, inherited too by
// subclasses made meanwhile: once the module is imported it constructs as
// the class does.
PyObject* refusing_new(PyTypeObject* t, PyObject* args, PyObject* kwds) {
    for (PyTypeObject* b = t; b; b = b->tp_base)
        for (const made_class& c : *made)
            if (c.type == b)
                return refuse_kept(short_name(b->tp_name)) ? nullptr : c.new_(t, args, kwds);
    PyErr_Format(PyExc_SystemError, "%s has no construction of its own", t->tp_name);
    return nullptr;
}

bool is_made(PyTypeObject* t) {
    for (const made_class& c : *made)
        if (c.type == t) return true;
    return false;
}

// The subclasses of `t` (a list), as the type itself tells them: neither
// the class nor its metaclass can answer for it.
ref subclasses_of(PyTypeObject* t) {
    static PyObject* method = nullptr;  // type.__subclasses__, kept for the process
    if (!method) {
#if PY_VERSION_HEX >= 0x030C0000
        ref dict = ref::steal(PyType_GetDict(&PyType_Type));
#else
        ref dict = ref::borrow(PyType_Type.tp_dict);
#endif
        PyObject* m = dict ? PyDict_GetItemString(dict.get(), "__subclasses__") : nullptr;
        if (!m) return {};
        method = Py_NewRef(m);
    }
    return ref::steal(PyObject_CallOneArg(method, reinterpret_cast<PyObject*>(t)));
}

// Subclasses of `t` made in Python took its construction over: those that
// construct as `from` construct as `to` now, so that a refusal reaches them
// too (and `Class.__new__(Subclass)` finds the two the same). The module's
// own classes are switched by their own entries. One that cannot be listed
// (no memory) is left as it is.
void switch_subclasses(PyTypeObject* t, newfunc from, newfunc to) {
    ref list = subclasses_of(t);
    if (!list || !PyList_Check(list.get())) {
        PyErr_Clear();
        return;
    }
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list.get()); ++i) {
        auto* sub = reinterpret_cast<PyTypeObject*>(PyList_GET_ITEM(list.get(), i));
        if (!PyType_Check(sub) || !PyType_IsSubtype(sub, t) || sub->tp_new != from || is_made(sub))
            continue;
        sub->tp_new = to;
        switch_subclasses(sub, from, to);
    }
}

// The construction of `t` other than the refusal, from the nearest class of
// the module's on its line of bases that has one (a class made inherits its
// base's refusal as it is made).
newfunc real_new(PyTypeObject* t) {
    for (PyTypeObject* b = t; b; b = b->tp_base)
        for (const made_class& c : *made)
            if (c.type == b && c.new_) return c.new_;
    return nullptr;
}

// Refuse the construction of a class the module made, until it is imported.
// The call of a class without vectorcall goes through tp_new.
void refuse_class(made_class& c) {
    PyTypeObject* t = c.type;
    if (!t->tp_new || c.new_) return;  // none, or refused already
    c.new_ = t->tp_new == refusing_new ? real_new(t->tp_base) : t->tp_new;
    if (!c.new_) return;
    c.vectorcall = t->tp_vectorcall;
    t->tp_new = refusing_new;
    t->tp_vectorcall = nullptr;
    switch_subclasses(t, c.new_, refusing_new);
}

// The module is imported: its classes construct as they do again.
void allow_classes() {
    if (!made) return;
    for (made_class& c : *made) {
        PyTypeObject* t = c.type;
        if (!c.new_ || t->tp_new != refusing_new) continue;
        t->tp_new = c.new_;
        t->tp_vectorcall = c.vectorcall;
        switch_subclasses(t, refusing_new, c.new_);
        c.new_ = nullptr;
    }
}

module_def& def_of(PyModuleDef* d) { return *reinterpret_cast<module_def*>(d); }

int64_t current_interpreter() {
    return PyInterpreterState_GetID(PyInterpreterState_Get());
}

void note_exit() {
    detail::exiting_thread = PyThread_get_thread_ident();
    detail::exiting = true;
}
// The main thread as the threading module knows it, and whether that module
// has seen it end; false where this cannot be told (threading not
// imported: no thread of its making exists).
bool main_thread_known(unsigned long& ident, bool& ended) {
    ref name = ref::steal(PyUnicode_FromString("threading"));
    ref threading = name ? ref::steal(PyImport_GetModule(name.get())) : ref{};
    ref main = threading ? ref::steal(PyObject_CallMethod(threading.get(), "main_thread", nullptr))
                         : ref{};
    ref id = main ? ref::steal(PyObject_GetAttrString(main.get(), "ident")) : ref{};
    ref alive = id ? ref::steal(PyObject_CallMethod(main.get(), "is_alive", nullptr)) : ref{};
    ident = alive ? PyLong_AsUnsignedLong(id.get()) : 0;
    if (!alive || PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    ended = alive.get() == Py_False;
    return true;
}

// Whether the exit callbacks run for the interpreter's exit: in the main
// thread, after the threading module has seen it end. (Anyone may run them
// earlier, atexit._run_exitfuncs; that thread is no exiting one, and a
// callback run then never runs again, so the exit is told by finalising.)
// Where this cannot be told, an exit: at worst what other threads drop is
// left.
bool exit_under_way() {
    unsigned long main = 0;
    bool ended = false;
    return !main_thread_known(main, ended) || (main == PyThread_get_thread_ident() && ended);
}
PyObject* note_exit(PyObject*, PyObject*) {
    if (exit_under_way()) note_exit();
    Py_RETURN_NONE;
}
PyMethodDef note_exit_def = {"_note_exit", static_cast<PyCFunction>(note_exit), METH_NOARGS,
                             nullptr};

// A child forked while the interpreter exited goes on as a process of its
// own, which tells its exit again (the atexit callbacks are its too).
PyObject* forget_exit(PyObject*, PyObject*) {
    detail::exiting = false;
    detail::main_thread = PyThread_get_thread_ident();
    Py_RETURN_NONE;
}
PyMethodDef forget_exit_def = {"_forget_exit", forget_exit, METH_NOARGS, nullptr};

// Once per module: tell `exiting` when the interpreter begins to exit. (A
// module loaded while it finalises knows at once.)
int watch_exit() {
    static bool watching = false;
    // (A subinterpreter's end is no exit of the process.)
    if (watching || PyInterpreterState_Get() != PyInterpreterState_Main()) return 0;
    unsigned long main = 0;
    bool ended = false;
    detail::main_thread = main_thread_known(main, ended) ? main : PyThread_get_thread_ident();
    if (!Py_IsInitialized()) {
        note_exit();
    } else {
        ref atexit = import_module("atexit");
        ref reg = atexit ? ref::steal(PyObject_GetAttrString(atexit.get(), "register")) : ref{};
        ref fn = ref::steal(PyCFunction_New(&note_exit_def, nullptr));
        if (!reg || !fn || !ref::steal(PyObject_CallOneArg(reg.get(), fn.get()))) return -1;
        ref os = import_module("os");
        ref at_fork = os ? ref::steal(PyObject_GetAttrString(os.get(), "register_at_fork")) : ref{};
        ref forget = ref::steal(PyCFunction_New(&forget_exit_def, nullptr));
        ref no_args = ref::steal(PyTuple_New(0));
        ref kw = ref::steal(PyDict_New());
        if (!at_fork || !forget || !no_args || !kw ||
            PyDict_SetItemString(kw.get(), "after_in_child", forget.get()) < 0 ||
            !ref::steal(PyObject_Call(at_fork.get(), no_args.get(), kw.get())))
            return -1;
    }
    watching = true;
    return 0;
}

const char* short_name(const char* dotted) {
    const char* dot = std::strrchr(dotted, '.');
    return dot ? dot + 1 : dotted;
}

PyObject* create(PyObject* spec, PyModuleDef* pd) {
    module_def& d = def_of(pd);
    int64_t id = current_interpreter();
    if (id == -1) return nullptr;
    if (d.interpreter == -1) {
        d.interpreter = id;
    } else if (d.interpreter != id) {
        PyErr_SetString(PyExc_ImportError,
                        "Interpreter change detected - this module can only be loaded "
                        "into one interpreter per process.");
        return nullptr;
    }
    // A re-import (after removal from sys.modules) gets the module it already
    // has. The interpreter may forget that module's (empty) state block when
    // it takes it back and allocate a new one: remember the old one, freed
    // in exec when it was replaced, or every re-import would leak a block.
    if (d.module) {
        d.old_state = PyModule_GetState(d.module);
        return Py_NewRef(d.module);
    }
    ref name = ref::steal(PyObject_GetAttrString(spec, "name"));
    if (!name) return nullptr;
    return PyModule_NewObject(name.get());
}

}  // namespace

int exec_module(module_def& d, PyObject* m) {
    // `d` comes from the module's own exec slot, not from `m`: a module object
    // made elsewhere (PyModule_New, then PyModule_ExecDef with this module's
    // definition) has no definition of its own to look at.
    if (d.module) {
        if (d.module == m) {
            void* old = d.old_state;
            d.old_state = nullptr;
            if (old && old != PyModule_GetState(m)) PyMem_Free(old);
            return 0;
        }
        PyErr_Format(PyExc_RuntimeError,
                     "Module '%s' has already been imported. Re-initialisation is not supported.",
                     short_name(d.name));
        return -1;
    }
    if (d.test_dict) {
        ref t = ref::steal(PyDict_New());
        if (!t || PyObject_SetAttrString(m, "__test__", t.get()) < 0) return -1;
    }
    if (watch_exit() < 0) return -1;
    // Kept before exec so that code run during exec can find the module.
    d.module = Py_NewRef(m);
    own = &d;
    // Until it succeeds, what it makes is refused to others: code that runs
    // meanwhile (a finder, a collection's callback) would find it half made.
    detail::unready = true;
    int r = guarded([&] { return d.exec(m); }, -1);
    if (r < 0) {
        Py_CLEAR(d.module);
        failed = true;
        return -1;
    }
    detail::unready = failed = false;
    allow_classes();
    return 0;
}

bool refuse_kept(const char* what) {
    if (!detail::unready) return false;
    ref message = ref::steal(
        failed ? PyUnicode_FromFormat(
                     "%s cannot be used: the import of %s failed and has not succeeded since",
                     what, own->name)
               : PyUnicode_FromFormat("%s cannot be used: %s is still being imported", what,
                                      own->name));
    ref name = message ? ref::steal(PyUnicode_FromString(own->name)) : ref{};
    if (name) PyErr_SetImportError(message.get(), name.get(), nullptr);
    return true;
}

int note_class(PyTypeObject* type) {
    if (!made && !(made = new (std::nothrow) std::vector<made_class>)) {
        PyErr_NoMemory();
        return -1;
    }
    for (const made_class& c : *made)
        if (c.type == type) return 0;
    if (guarded(
            [&] {
                made->push_back({type, nullptr, nullptr});
                return 0;
            },
            -1) < 0)
        return -1;
    if (detail::unready) refuse_class(made->back());
    return 0;
}

PyObject* init_module(module_def& d, int (*exec_slot)(PyObject*)) {
    // Set up once: a re-import calls PyInit again and must find the
    // definition as the interpreter left it.
    if (!d.def.m_name) {
        d.def.m_base = PyModuleDef_HEAD_INIT;
        d.def.m_name = d.name;
        d.def.m_size = 0;
        d.slots[0] = {Py_mod_create, reinterpret_cast<void*>(&create)};
        d.slots[1] = {Py_mod_exec, reinterpret_cast<void*>(exec_slot)};
        d.slots[2] = {0, nullptr};
        d.def.m_slots = d.slots;
    }
    return PyModuleDef_Init(&d.def);
}

int add_type(PyObject* module, PyTypeObject* type, const char* name) {
    if (PyType_Ready(type) < 0) return -1;
    if (!name) {
        const char* dot = std::strrchr(type->tp_name, '.');
        name = dot ? dot + 1 : type->tp_name;
    }
    return PyModule_AddObjectRef(module, name, reinterpret_cast<PyObject*>(type));
}

int add_object(PyObject* module, const char* name, PyObject* borrowed) {
    return PyModule_AddObjectRef(module, name, borrowed);
}

ref import_module(const char* name, PyObject* into, const char* as) {
    ref m = ref::steal(PyImport_ImportModule(name));
    if (m && into && as && PyModule_AddObjectRef(into, as, m.get()) < 0) return {};
    return m;
}

ref import_from(const char* module, const char* name) {
    ref m = import_module(module);
    if (!m) return {};
    return ref::steal(PyObject_GetAttrString(m.get(), name));
}

PyObject* intern(const char* s) {
    // Interned strings made here live for the life of the process on purpose.
    return PyUnicode_InternFromString(s);
}

PyObject* module_global(PyObject* globals, PyObject* name) {
    PyObject* v = PyDict_GetItemWithError(globals, name);
    if (v || PyErr_Occurred()) return v;
    v = PyDict_GetItemWithError(PyEval_GetBuiltins(), name);
    if (!v && !PyErr_Occurred()) PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
    return v;
}

}  // namespace vorn
