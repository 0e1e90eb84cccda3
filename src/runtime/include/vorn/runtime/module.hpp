// Module definition with the package's import rules: a module is initialised
// once per process and only ever in the first interpreter that imported it.
#pragma once
#include <Python.h>
#include <cstdint>
#include <string_view>
#include "vorn/runtime/ref.hpp"

namespace vorn {

struct module_def {
    // First member, so the runtime can get back from the PyModuleDef the
    // interpreter hands to the slot functions.
    PyModuleDef def{};
    PyModuleDef_Slot slots[3]{};
    const char* name;              // dotted import name
    int (*exec)(PyObject* module); // fills the module; 0 or -1 with an error set
    bool test_dict;                // set `__test__ = {}`
    PyObject* module = nullptr;    // the one module object of the process
    int64_t interpreter = -1;
    void* old_state = nullptr;     // the module's state block before a re-import

    module_def(const char* name, int (*exec)(PyObject*), bool test_dict = true,
               PyMethodDef* methods = nullptr)
        : name(name), exec(exec), test_dict(test_dict) {
        def.m_methods = methods;
    }
};

// The module's PyInit and its exec slot (both made by VORN_MODULE).
PyObject* init_module(module_def& d, int (*exec_slot)(PyObject*));
int exec_module(module_def& d, PyObject* module);

// While the module executes, and after an execution that failed until one
// succeeds, classes and functions it made are within reach of other code (a
// finder, a collection's callback, another thread; after a failure, code
// that kept them; a class made is kept, see define_class), while what their
// work needs (the classes the module imports, say) is missing. Until then,
// making an instance of such a class (`note_class`, from define_class) or
// calling such a function (the runtime's function entries check `refused`)
// raises ImportError naming the module, for every caller. Each module links
// its own copy of the runtime, so this state is the module's own.
namespace detail {
extern bool unready;  // an execution is under way, or failed; none has succeeded since
}
// Whether `what` (a class or function of the module) is refused now: true
// with ImportError set.
bool refuse_kept(const char* what);
inline bool refused(const char* what) { return detail::unready && refuse_kept(what); }
// Record a class the module made, for the above.
int note_class(PyTypeObject* type);

// Whether the dotted name `path` ends with the part `last`.
constexpr bool last_part_is(std::string_view path, std::string_view last) {
    return path.size() > last.size() && path.ends_with(last) &&
           path[path.size() - last.size() - 1] == '.';
}

// Helpers for a module's exec function.
int add_type(PyObject* module, PyTypeObject* type, const char* name = nullptr);
int add_object(PyObject* module, const char* name, PyObject* borrowed);
// Import a module and keep it in the module's namespace under `as` (when given).
ref import_module(const char* name, PyObject* into = nullptr, const char* as = nullptr);
// `from module import name`, as a new reference.
ref import_from(const char* module, const char* name);
// The value of `name` as the code of the module whose namespace is `globals`
// sees it at the call: a module global, else a built-in (borrowed); else
// null with NameError "name '%U' is not defined".
PyObject* module_global(PyObject* globals, PyObject* name);
// An interned name, created once and kept for the life of the process.
PyObject* intern(const char* s);

// A name interned at its first use, for lookups in a function: a first
// attempt that fails (MemoryError) is tried again at the next use instead of
// leaving the name null for good. `get()` is null with the error set.
class interned {
public:
    constexpr explicit interned(const char* text) : text_(text) {}
    PyObject* get() { return name_ ? name_ : (name_ = PyUnicode_InternFromString(text_)); }

private:
    const char* text_;
    PyObject* name_ = nullptr;
};

}  // namespace vorn

// Defines PyInit_<SHORT> for the module being built, whose import path
// (VORN_IMPORT_PATH, a string) its build gives: `vorn_add_module` names it
// once, and SHORT must be its last part. The rest are module_def's after the
// name: the exec function, and optionally test_dict and methods.
//   VORN_MODULE(llh, exec)
#define VORN_MODULE(SHORT, ...)                                                  \
    static_assert(vorn::last_part_is(VORN_IMPORT_PATH, #SHORT),                  \
                  "the module " #SHORT " is built as " VORN_IMPORT_PATH);        \
    static vorn::module_def SHORT##_module_def{VORN_IMPORT_PATH, __VA_ARGS__};    \
    static int SHORT##_exec_slot(PyObject* m) {                                   \
        return vorn::exec_module(SHORT##_module_def, m);                          \
    }                                                                             \
    PyMODINIT_FUNC PyInit_##SHORT() {                                             \
        return vorn::init_module(SHORT##_module_def, SHORT##_exec_slot);          \
    }
