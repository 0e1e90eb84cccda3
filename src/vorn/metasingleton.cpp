// Metasingleton: the metaclass of the package's singleton classes. Calling a
// class made with it returns one shared instance, kept only once its
// construction succeeded (a failed first construction is simply retried).
// While one thread constructs it, others calling the class wait for that
// construction, without the interpreter lock, and then take its instance or
// try again themselves; a construction that calls its own class again from
// the constructing thread gets a construction of its own, as without threads.
//
// Every wait ends. A wait that would close a cycle (the constructing thread
// waits, through others, for a construction of the caller's) is refused with
// RuntimeError, as is one begun while the interpreter finalises (a daemon
// thread's construction never ends then); after a fork the child forgets the
// constructions of threads it does not have.
//
// `Service()` is how users reach a service, on every call, so it is made as
// cheap as a call can be: each class keeps its instance in its own object,
// and carries a vectorcall entry that answers the call without arguments of
// a class that has its instance with a load and an incref. The classes are
// flagged immutable so that the interpreter calls that entry directly; their
// attributes are still set and deleted as on any class. Every other call goes
// through the metaclass's own `__call__`, as a call without vectorcall would.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <unistd.h>
#include "vorn/metasingleton.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

PyTypeObject Metasingleton_Type;

// A construction under way, shared by the thread making it and those
// waiting for it; the last of them frees it. Everything changes under the
// interpreter lock; `done` under `waits.mutex` too, for the waiters that
// read it without the interpreter lock.
struct construction {
    PyObject* cls;  // the class, whose `building` this is
    unsigned long owner;
    int users = 1;
    bool done = false;
    construction* next = nullptr;  // in the list of constructions under way

    construction(PyObject* c, unsigned long thread) : cls(c), owner(thread) {}
    void leave() {
        if (--users == 0) delete this;
    }
};

// A thread waiting for a construction (its node lives on the heap: a thread
// that the interpreter ends while it waits leaves it behind, harmlessly).
// It waits only while it is blocked: between its short waits it may run
// Python code (signal handlers, finalisers), which may finish constructions
// that others wait for, and then it waits for nothing.
struct waiter {
    unsigned long thread;
    construction* on;
    waiter* next;
    bool blocked = false;
};

// The state all waits share. The mutex and the condition are made anew in a
// child after a fork: a thread of the parent may have held them.
struct wait_state {
    std::mutex* mutex = new std::mutex;
    std::condition_variable* cv = new std::condition_variable;
    pid_t pid = getpid();              // the process these are of
    construction* building = nullptr;  // constructions under way
    waiter* waiting = nullptr;
} waits;

// A class made by the metaclass: the class, then its one instance (null
// while it has none) and the construction under way (null when none is).
struct singleton_class {
    PyHeapTypeObject type;
    PyObject* instance;
    construction* building;
};

singleton_class* as_singleton(PyObject* cls) { return reinterpret_cast<singleton_class*>(cls); }

const char* name_of(PyObject* cls) { return reinterpret_cast<PyTypeObject*>(cls)->tp_name; }

PyObject* make_instance(PyObject* cls, PyObject* args, PyObject* kwds) {
    vorn::ref made = vorn::ref::steal(PyType_Type.tp_call(cls, args, kwds));
    if (!made) return nullptr;
    // A construction that re-entered the class keeps the instance made first.
    PyObject*& kept = as_singleton(cls)->instance;
    if (!kept) kept = made.release();
    return Py_NewRef(kept);
}

// Whether the interpreter is finalising: 1, 0, or -1 with an error set.
#if PY_VERSION_HEX >= 0x030D0000
int finalizing() { return Py_IsFinalizing(); }
#else
PyObject* sys_is_finalizing = nullptr;  // kept from the module's first load
int finalizing() {
    vorn::ref r = vorn::ref::steal(PyObject_CallNoArgs(sys_is_finalizing));
    return r ? PyObject_IsTrue(r.get()) : -1;
}
#endif

// The construction `thread` waits for, or null (one that is done is waited
// for no longer: its waiter only has to take the interpreter lock back).
construction* awaited_by(unsigned long thread) {
    for (waiter* w = waits.waiting; w; w = w->next)
        if (w->thread == thread && w->blocked && !w->on->done) return w->on;
    return nullptr;
}

// Whether waiting for `c` would close a cycle: following its owner to what
// that owner waits for, and so on, leads back to a construction of `me`.
// Then RuntimeError names the chain. -1: an error is set.
int refuse_cycle(construction* c, unsigned long me) {
    // The classes of the chain, held before the message is made: making it
    // allocates, and a collection may run code that ends those constructions.
    constexpr size_t shown = 16;
    vorn::ref chain[shown];
    size_t length = 0;
    for (construction* k = c;; k = awaited_by(k->owner)) {
        if (!k || length > 10000) return 0;  // the chain ends (a cycle without us cannot be)
        if (length < shown) chain[length] = vorn::ref::borrow(k->cls);
        ++length;
        if (k->owner == me) break;
    }
    vorn::ref text = vorn::ref::steal(PyUnicode_FromFormat(
        "waiting for %s() would deadlock: its construction in another thread waits for ",
        name_of(chain[0].get())));
    for (size_t i = 1; text && i < length && i < shown; ++i) {
        bool last = i + 1 == length;
        const char* next = last ? "which this thread is constructing"
                           : i + 1 == shown ? "whose construction waits for ..."
                                            : "whose construction waits for ";
        text = vorn::ref::steal(
            PyUnicode_FromFormat("%U%s(), %s", text.get(), name_of(chain[i].get()), next));
    }
    if (text) PyErr_SetObject(PyExc_RuntimeError, text.get());
    return -1;
}

// No wait starts, nor goes on, once the interpreter finalises.
bool refuse_if_finalizing(construction* c) {
    int f = finalizing();
    if (f > 0)
        PyErr_Format(PyExc_RuntimeError,
                     "%s() is under construction in another thread and the interpreter is "
                     "finalizing",
                     name_of(c->cls));
    return f != 0;
}

PyObject* after_fork_in_child(PyObject*, PyObject*);

// Wait, without the interpreter lock, until `c` is done: false with an error
// set when the wait is refused or cut short. Signals are handled between
// short waits, so that a waiting main thread still takes Ctrl-C. Each short
// wait is checked anew: the Python code run between two (a handler, a
// finaliser) may have begun constructions that others now wait for.
bool wait_for(construction* c, unsigned long me) {
    auto* w = new (std::nothrow) waiter{me, c, waits.waiting};
    if (!w) return PyErr_NoMemory(), false;
    waits.waiting = w;
    ++c->users;
    bool ok = true;
    while (!c->done) {
        if (waits.pid != getpid()) {  // forked with no hook run (a fork from C)
            Py_DECREF(after_fork_in_child(nullptr, nullptr));
            continue;
        }
        if (refuse_if_finalizing(c) || refuse_cycle(c, me)) {
            ok = false;
            break;
        }
        bool done;
        w->blocked = true;
        Py_BEGIN_ALLOW_THREADS
        {  // the mutex goes before the interpreter lock is taken again
            std::unique_lock<std::mutex> lock(*waits.mutex);
            done = waits.cv->wait_for(lock, std::chrono::milliseconds(50), [c] { return c->done; });
        }
        Py_END_ALLOW_THREADS
        w->blocked = false;
        if (!done && PyErr_CheckSignals() < 0) {
            ok = false;
            break;
        }
    }
    for (waiter** p = &waits.waiting; *p; p = &(*p)->next)
        if (*p == w) {
            *p = w->next;
            break;
        }
    delete w;
    c->leave();
    return ok;
}

// The first construction of `cls`, or one after a failed one.
PyObject* construct(PyObject* cls, PyObject* args, PyObject* kwds) {
    singleton_class* c = as_singleton(cls);
    // A fork's child that calls a class before the fork hook ran (a hook
    // registered earlier runs first) forgets the other threads' constructions
    // here: their owners do not exist in it.
    if (waits.pid != getpid()) Py_DECREF(after_fork_in_child(nullptr, nullptr));
    unsigned long me = PyThread_get_thread_ident();
    for (;;) {
        if (c->instance) return Py_NewRef(c->instance);
        construction* other = c->building;
        if (!other) break;
        if (other->owner == me) return make_instance(cls, args, kwds);
        if (!wait_for(other, me)) return nullptr;
    }
    auto* mine = new (std::nothrow) construction(cls, me);
    if (!mine) return PyErr_NoMemory();
    mine->next = waits.building;
    waits.building = mine;
    c->building = mine;
    PyObject* r = make_instance(cls, args, kwds);
    if (c->building == mine) c->building = nullptr;
    for (construction** p = &waits.building; *p; p = &(*p)->next)
        if (*p == mine) {
            *p = mine->next;
            break;
        }
    {
        std::lock_guard<std::mutex> lock(*waits.mutex);
        mine->done = true;
    }
    waits.cv->notify_all();
    mine->leave();
    return r;
}

// In a child after a fork, where only the forking thread runs: the other
// threads' constructions never end there, and no one waits but the forking
// thread, when it forked from inside its wait (a signal handler, say). Such
// constructions count as ended: a wait for one ends, and its thread tries
// the class again, finding no construction under way.
PyObject* after_fork_in_child(PyObject*, PyObject*) {
    if (waits.pid == getpid()) Py_RETURN_NONE;  // forgotten already
    waits.pid = getpid();
    waits.mutex = new std::mutex;  // the old ones are dropped as they are
    waits.cv = new std::condition_variable;
    unsigned long me = PyThread_get_thread_ident();
    for (waiter** p = &waits.waiting; *p;) {
        if ((*p)->thread == me)
            p = &(*p)->next;
        else
            *p = (*p)->next;  // (left, as their threads' stacks are)
    }
    for (construction** p = &waits.building; *p;) {
        construction* k = *p;
        if (k->owner == me) {
            p = &k->next;
            continue;
        }
        as_singleton(k->cls)->building = nullptr;
        k->done = true;
        *p = k->next;
    }
    Py_RETURN_NONE;
}

PyMethodDef after_fork_def = {"_forget_other_threads", after_fork_in_child, METH_NOARGS, nullptr};

// Once per process: the fork hook, and what tells that the interpreter
// finalises.
int watch_forks_and_exits() {
    static bool done = false;
    if (done) return 0;
    vorn::ref os = vorn::import_module("os");
    vorn::ref reg = os ? vorn::ref::steal(PyObject_GetAttrString(os.get(), "register_at_fork"))
                       : vorn::ref{};
    vorn::ref hook = vorn::ref::steal(PyCFunction_New(&after_fork_def, nullptr));
    vorn::ref kw = vorn::ref::steal(PyDict_New());
    if (!reg || !hook || !kw || PyDict_SetItemString(kw.get(), "after_in_child", hook.get()) < 0)
        return -1;
    vorn::ref no_args = vorn::ref::steal(PyTuple_New(0));
    if (!no_args || !vorn::ref::steal(PyObject_Call(reg.get(), no_args.get(), kw.get())))
        return -1;
#if PY_VERSION_HEX < 0x030D0000
    vorn::ref is_finalizing = vorn::import_from("sys", "is_finalizing");
    if (!is_finalizing) return -1;
    sys_is_finalizing = is_finalizing.release();
#endif
    done = true;
    return 0;
}

PyObject* meta_call(PyObject* cls, PyObject* args, PyObject* kwds) {
    if (PyObject* inst = as_singleton(cls)->instance) return Py_NewRef(inst);
    return construct(cls, args, kwds);
}

// The metaclass's call with the arguments as a tuple and a dict.
PyObject* call_as_tuple(PyObject* cls, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) {
    vorn::ref tuple = vorn::ref::steal(PyTuple_New(nargs));
    if (!tuple) return nullptr;
    for (Py_ssize_t k = 0; k < nargs; ++k) PyTuple_SET_ITEM(tuple.get(), k, Py_NewRef(args[k]));
    vorn::ref kwds;
    if (kwnames && PyTuple_GET_SIZE(kwnames)) {
        if (!(kwds = vorn::ref::steal(PyDict_New()))) return nullptr;
        for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k)
            if (PyDict_SetItem(kwds.get(), PyTuple_GET_ITEM(kwnames, k), args[nargs + k]) < 0)
                return nullptr;
    }
    // The metaclass's call is read now, after the allocations above: a
    // Python subclass of it may have been given a `__call__` meanwhile.
    if (Py_EnterRecursiveCall(" while calling a Python object")) return nullptr;
    PyObject* r = Py_TYPE(cls)->tp_call(cls, tuple.get(), kwds.get());
    Py_LeaveRecursiveCall();
    return r;
}

PyObject* class_vectorcall(PyObject* cls, PyObject* const* args, size_t nargsf,
                           PyObject* kwnames) {
    Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    // A metaclass derived from this one with a `__call__` of its own keeps it.
    if (nargs || (kwnames && PyTuple_GET_SIZE(kwnames)) || Py_TYPE(cls)->tp_call != meta_call)
        return call_as_tuple(cls, args, nargs, kwnames);
    if (PyObject* inst = as_singleton(cls)->instance) return Py_NewRef(inst);
    vorn::ref no_args = vorn::ref::steal(PyTuple_New(0));
    return no_args ? construct(cls, no_args.get(), nullptr) : nullptr;
}

// Every class the metaclass makes, subclasses of singleton classes included,
// passes here (a metaclass derived in Python that skips it only loses speed).
int meta_init(PyObject* cls, PyObject* args, PyObject* kwds) {
    if (PyType_Type.tp_init(cls, args, kwds) < 0) return -1;
    auto* t = reinterpret_cast<PyTypeObject*>(cls);
    t->tp_vectorcall = class_vectorcall;
    // Only an immutable class's call is specialised by the interpreter to its
    // vectorcall entry; meta_setattro keeps its attributes writable.
    t->tp_flags |= Py_TPFLAGS_IMMUTABLETYPE;
    return 0;
}

// Attributes of a class are set as the type sets them, its immutable flag
// lifted for the moment.
int meta_setattro(PyObject* cls, PyObject* name, PyObject* value) {
    auto* t = reinterpret_cast<PyTypeObject*>(cls);
    unsigned long flag = t->tp_flags & Py_TPFLAGS_IMMUTABLETYPE;
    t->tp_flags &= ~Py_TPFLAGS_IMMUTABLETYPE;
    int r = PyType_Type.tp_setattro(cls, name, value);
    t->tp_flags |= flag;
    return r;
}

int meta_traverse(PyObject* cls, visitproc visit, void* arg) {
    Py_VISIT(as_singleton(cls)->instance);
    return PyType_Type.tp_traverse(cls, visit, arg);
}

int meta_clear(PyObject* cls) {
    Py_CLEAR(as_singleton(cls)->instance);
    return PyType_Type.tp_clear(cls);
}

void meta_dealloc(PyObject* cls) {
    Py_CLEAR(as_singleton(cls)->instance);
    PyType_Type.tp_dealloc(cls);
}

// The signature of a class made by the metaclass, unless the class gives its
// own: once the class has its instance, a call takes any arguments and
// ignores them. (Read on the metaclass itself it is not there, so that the
// metaclass keeps its own.)
PyObject* class_signature(PyObject*, PyObject* cls) {
    static vorn::interned name{"__signature__"};
    if (!name.get()) return nullptr;
    PyObject* mro = reinterpret_cast<PyTypeObject*>(cls)->tp_mro;
    for (Py_ssize_t i = 0; mro && i < PyTuple_GET_SIZE(mro); ++i) {
        PyObject* dict = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i))->tp_dict;
        PyObject* own = dict ? PyDict_GetItemWithError(dict, name.get()) : nullptr;
        if (own) {
            descrgetfunc get = Py_TYPE(own)->tp_descr_get;
            return get ? get(own, nullptr, cls) : Py_NewRef(own);
        }
        if (PyErr_Occurred()) return nullptr;
    }
    static PyObject* any = nullptr;  // kept for the life of the process
    if (!any) {
        vorn::ref inspect = vorn::ref::steal(PyImport_ImportModule("inspect"));
        vorn::ref ns = vorn::ref::steal(PyDict_New());
        if (!inspect || !ns || PyDict_SetItemString(ns.get(), "inspect", inspect.get()) < 0)
            return nullptr;
        PyObject* made = PyRun_String(
            "inspect.Signature([inspect.Parameter('args', inspect.Parameter.VAR_POSITIONAL),"
            " inspect.Parameter('kwargs', inspect.Parameter.VAR_KEYWORD)])",
            Py_eval_input, ns.get(), ns.get());
        if (!made) return nullptr;
        if (any)
            Py_DECREF(made);  // made meanwhile, by code the import ran
        else
            any = made;
    }
    return Py_NewRef(any);
}

PyMethodDef class_signature_def = {"__signature__", class_signature, METH_O, nullptr};

int add_class_signature() {
    vorn::ref types = vorn::ref::steal(PyImport_ImportModule("types"));
    vorn::ref dynamic =
        types ? vorn::ref::steal(PyObject_GetAttrString(types.get(), "DynamicClassAttribute"))
              : vorn::ref{};
    vorn::ref fget = vorn::ref::steal(PyCFunction_New(&class_signature_def, nullptr));
    if (!dynamic || !fget) return -1;
    vorn::ref attr = vorn::ref::steal(PyObject_CallOneArg(dynamic.get(), fget.get()));
    if (!attr ||
        PyDict_SetItemString(Metasingleton_Type.tp_dict, "__signature__", attr.get()) < 0)
        return -1;
    PyType_Modified(&Metasingleton_Type);
    return 0;
}

// Called on a class with the class: forgets its instance, if it has one.
PyObject* delete_instance(PyObject* cls) {
    if (PyObject_TypeCheck(cls, &Metasingleton_Type)) Py_CLEAR(as_singleton(cls)->instance);
    Py_RETURN_NONE;
}

constexpr char delete_doc[] = "Forget the single instance of the given class.";
using delete_instance_fn = vorn::function<"_deleteInstance", vorn::object_result, delete_instance,
                                          delete_doc, vorn::object_param<"cls">>;

// A class is made as the type makes one: name, bases and namespace by
// position, keywords for __init_subclass__ (the last two entries only mark
// that in the signature).
using class_form =
    vorn::python_form<vorn::object_param<"name">, vorn::object_param<"bases">,
                      vorn::object_param<"namespace">, vorn::object_param<"/">,
                      vorn::object_param<"**kwds">>;

int exec(PyObject* m) {
    PyMethodDef* methods = vorn::method_defs<delete_instance_fn::class_def>();
    if (!methods) return -1;
    if (vorn::define_class(m, Metasingleton_Type,
                           {.name = VORN_NAMED_CLASS_NAME(Metasingleton_class),
                            .size = sizeof(singleton_class),
                            .doc = "Metaclass of classes with one shared instance.",
                            .base = &PyType_Type,
                            .init = meta_init,
                            .dealloc = meta_dealloc,
                            .traverse = meta_traverse,
                            .clear = meta_clear,
                            .methods = methods,
                            .call = meta_call,
                            .setattro = meta_setattro,
                            .params = class_form::params,
                            .nparams = static_cast<int>(class_form::arity)}) < 0)
        return -1;
    // A metaclass with a `__call__` of its own does not inherit the type's
    // vectorcall flag; the classes' entry sits where the type's does.
    Metasingleton_Type.tp_vectorcall_offset = offsetof(PyTypeObject, tp_vectorcall);
    Metasingleton_Type.tp_flags |= Py_TPFLAGS_HAVE_VECTORCALL;
    if (watch_forks_and_exits() < 0) return -1;
    return add_class_signature();
}

}  // namespace

VORN_MODULE(metasingleton, exec)
