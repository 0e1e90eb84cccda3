// _DllMainService: loads DllMain.dll through its binding, initialises it and
// keeps its handle (`apptr`) for the other libraries' init calls; fetches the
// root library's last messages.
#include "vorn/services/_root_library_service.hpp"
#include "vorn/services/service_classes.hpp"
#include "vorn/runtime/runtime.hpp"
#include <cstring>

namespace {

using Self = _DllMainService;
PyTypeObject Service_Type;
PyTypeObject* Wrapper_Type = nullptr;
DllMainWrapper_table* wrapper_table = nullptr;
PyObject* Services_cls = nullptr;
_DllMainService_table table;

Self* self_of(PyObject* o) { return reinterpret_cast<Self*>(o); }

template <class F>
bool loaded(F* fp) {
    return vorn::binding_loaded(reinterpret_cast<const void*>(fp), "DllMain.dll");
}

// Length of `text` without trailing white space (the C locale's set). The
// padding runs to the end of a 128-byte field, so whole words of blanks go
// first: this sits on the path of every error recorded on a key.
size_t trimmed(const char* text, size_t n) {
    constexpr uint64_t blanks = 0x2020202020202020ULL;
    uint64_t word;
    while (n >= sizeof word && (std::memcpy(&word, text + n - sizeof word, sizeof word), word == blanks))
        n -= sizeof word;
    while (n && (text[n - 1] == ' ' || (text[n - 1] >= '\t' && text[n - 1] <= '\r'))) --n;
    return n;
}

// Text of one of the library's message exports (fields of 128 bytes, as its
// table declares them): up to a terminator the library may write, without
// the blank padding.
template <size_t N> PyObject* message(void (*fp)(vorn::chars<N>)) {
    if (!loaded(fp)) return nullptr;
    char buf[N + 1] = {};
    fp(reinterpret_cast<vorn::chars<N>>(&buf));
    size_t n = trimmed(buf, strnlen(buf, N));
    return PyUnicode_DecodeUTF8(buf, static_cast<Py_ssize_t>(n), "strict");
}

PyObject* initialize(Self* self) {
    DllMainWrapper* w = self->_dll_main_wrapper;
    vorn::ref done = vorn::ref::steal(w->__pyx_vtab->initialize(reinterpret_cast<PyObject*>(w), 0));
    if (!done) return nullptr;
    if (!loaded(w->fp_DllMainInit)) return nullptr;
    self->apptr = w->__pyx_vtab->DllMainInit(w);
    Py_RETURN_NONE;
}

PyObject* deinitialize(Self* self) {
    DllMainWrapper* w = self->_dll_main_wrapper;
    vorn::ref done = vorn::ref::steal(w->__pyx_vtab->deinitialize(reinterpret_cast<PyObject*>(w), 0));
    if (!done) return nullptr;
    Py_RETURN_NONE;
}

PyObject* GetLastErrMsg(Self* self) { return message(self->_dll_main_wrapper->fp_GetLastErrMsg); }
PyObject* GetLastInfoMsg(Self* self) { return message(self->_dll_main_wrapper->fp_GetLastInfoMsg); }
PyObject* DllMainGetInfo(Self* self) { return message(self->_dll_main_wrapper->fp_DllMainGetInfo); }

constexpr char initialize_doc[] = "Load DllMain.dll and initialise it.";
constexpr char deinitialize_doc[] = "Free DllMain.dll.";
constexpr char GetLastErrMsg_doc[] = "The root library's last error message.";
constexpr char GetLastInfoMsg_doc[] = "The root library's last information message.";
constexpr char DllMainGetInfo_doc[] = "The root library's information text.";

// Every method is overridable from the table, in slot order.
using methods = vorn::method_list<
    vorn::method<"initialize", vorn::object_result, initialize, initialize_doc>,
    vorn::method<"deinitialize", vorn::object_result, deinitialize, deinitialize_doc>,
    vorn::method<"GetLastErrMsg", vorn::object_result, GetLastErrMsg, GetLastErrMsg_doc>,
    vorn::method<"GetLastInfoMsg", vorn::object_result, GetLastInfoMsg, GetLastInfoMsg_doc>,
    vorn::method<"DllMainGetInfo", vorn::object_result, DllMainGetInfo, DllMainGetInfo_doc>>;

PyObject* tp_new(PyTypeObject* t, PyObject*, PyObject*) {
    vorn::ref self = vorn::ref::steal(t->tp_alloc(t, 0));
    if (!self) return nullptr;
    self_of(self.get())->__pyx_vtab = &table;
    PyObject* w = PyObject_CallNoArgs(reinterpret_cast<PyObject*>(Wrapper_Type));
    if (!w) return nullptr;
    self_of(self.get())->_dll_main_wrapper = reinterpret_cast<DllMainWrapper*>(w);
    return self.release();
}

// Construction registers the service, which brings the library up.
vorn::signature init_sig{"__init__", 0, {}};
int tp_init(PyObject* self, PyObject* args, PyObject* kwds) {
    PyObject* none[1];
    if (!vorn::parse_args(init_sig, args, kwds, none)) return -1;
    vorn::ref registry = vorn::ref::steal(PyObject_CallNoArgs(Services_cls));
    if (!registry) return -1;
    vorn::ref r = vorn::ref::steal(PyObject_CallMethod(registry.get(), "initialize_service", "O", self));
    return r ? 0 : -1;
}

// No tp_clear: the binding never refers back to the service, so no cycle runs
// through it, and the methods may rely on it being there.
const vorn::object_member members[] = {{vorn::offset_of(&Self::_dll_main_wrapper)}};
const vorn::object_fields fields{members};
using life = vorn::lifecycle<fields>;

PyGetSetDef getset[] = {
    vorn::ro<&Self::apptr>("apptr", "Handle of the initialised root library."),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int exec(PyObject* m) {
    Wrapper_Type = vorn::import_class<DllMainWrapper>(wrapper_table);
    if (!Wrapper_Type) return -1;
    if (!(Services_cls = vorn::import_from(vorn::services::classes::Services.module,
                                           vorn::services::classes::Services.name).release())) return -1;
    return vorn::class_methods<&table, methods>::define(
        m, Service_Type,
        {.name = VORN_CLASS_NAME(_DllMainService),
         .size = sizeof(Self),
         .doc = "Root-library service: holds DllMain.dll and its handle.",
         .new_ = tp_new,
         .init = tp_init,
         .dealloc = life::dealloc,
         .traverse = life::traverse,
         .getset = getset,
         .refuse_pickling = vorn::nontrivial_cinit});
}

}  // namespace

VORN_MODULE(_root_library_service, exec)
