// The service frame: a class over one native library that holds its binding
// in one member, registers itself with `Services` when constructed, and has
// one overridable method per export, whose slot N calls binding slot N.
//
// A service is a header and a few lines. The header lists the methods once,
// each as (class, export, result, parameters in native order):
//
//   #define VORN_ENV_CONST_METHODS(M, C)                      (one line each, joined
//       M(C, EnvInit, status, i64<"apPtr">)                     by backslashes)
//       M(C, EnvGetInfo, outputs, text_out<128>)
//       M(C, EnvSaveFile, status, text<"envConstFile", 512>, i32<"saveMode">,
//         i32<"saveForm">)
//       M(C, EnvSetGeoIdx, nothing, i32<"xf_GeoMod">)
//       M(C, EnvGetGeoConst, value<double>, i32<"xf_GeoCon">)
//   VORN_DECLARE_SERVICE(_EnvConstService, EnvConstWrapper, _earth_model_wrapper,
//                        VORN_ENV_CONST_METHODS)
//
// and the module gives each method's docstring (`doc_<export>`), a description (names,
// checksum, init export, the services it constructs first) and one line:
//
//   VORN_SERVICE_MODULE(_earth_model_service, env_const_spec, VORN_ENV_CONST_METHODS)
//
// Parameters: i32, i64, f64, chr (numbers, converted), text<name, width> (a str
// or None, passed as ASCII of at least `width` bytes), text_out<size> and
// stripped_text_out<size> (an output text buffer), out<T> (an output value),
// object<name, class, ptr, none_ok> (an instance handed on as it is). A
// parameter kind may also be `late` (taken after all the others) and may
// `record(status)` (see `recorded`); its holder may `make()` (run first, in
// order, before any argument is taken: outputs that are new objects) and
// `check(holders)` (run after every argument is taken, to test them
// together). The one output of an `outputs` method may name its `result`
// policy (how an override's result is checked).
// Results: status (int32, -1 when the body fails: a failure is never a
// success), value<T> (native, 0 on failure), nothing (None), outputs (the
// output text, or a tuple of all outputs), recorded (an int32 status that,
// when not 0, is recorded on the parameters that record, after the outputs
// were decoded; the result is the outputs, or None), character (a native char
// as the one-character str of its signed code), own<result, Work> (the
// service's own work: `Work::run(self, lib, python args...)`, for methods
// that build objects around the native call; `lib` is the call's
// held_binding, whose `call<slot>(...)` makes each native call). Native results never raise:
// after the arguments are taken, failures are reported as unraisable under
// the method's qualified name. A service whose binding is None or not loaded
// makes no native call (RuntimeError naming the library); the binding is held
// for the whole call and its export looked at again right before the native
// call, since taking the arguments may run Python code that shuts it down.
#pragma once
#include <Python.h>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <tuple>
#include <type_traits>
#include "vorn/runtime/binding.hpp"
#include "vorn/runtime/fields.hpp"
#include "vorn/runtime/method.hpp"
#include "vorn/runtime/pickling.hpp"
#include "vorn/runtime/text.hpp"
#include "vorn/runtime/types.hpp"

namespace vorn {

// ---- parameters and results of export methods -----------------------------

namespace svc {

template <class T, fixed_string Name> struct number : arg<T, Name> {
    static constexpr bool python = true, output = false, text_output = false;
    struct holder {
        T v;
        bool set(T a) {
            v = a;
            return true;
        }
        T native() { return v; }
    };
};
template <fixed_string Name> using i32 = number<int32_t, Name>;
template <fixed_string Name> using i64 = number<int64_t, Name>;
template <fixed_string Name> using f64 = number<double, Name>;
template <fixed_string Name> using chr = number<char, Name>;

template <fixed_string Name, size_t Width = 0> struct text : text_arg<Name> {
    static constexpr bool python = true, output = false, text_output = false;
    struct holder {
        ascii_text t;
        bool set(PyObject* o) { return t.set(o, Width, Name.value); }
        const char* native() { return t.c_str(); }
    };
};

template <size_t Size, bool Strip = false> struct text_out {
    using type = void;
    static constexpr bool python = false, output = true, text_output = true;
    struct holder {
        text_buffer<Size> buf;
        char* native() { return buf.data; }
        PyObject* result() { return buf.decode(Strip); }
    };
};
template <size_t Size> using stripped_text_out = text_out<Size, true>;

template <class T> struct out {
    using type = void;
    static constexpr bool python = false, output = true, text_output = false;
    struct holder {
        T v{};
        T* native() { return &v; }
        PyObject* result() { return from(v); }
    };
};

template <fixed_string Name, auto Class, class Ptr = PyObject*, bool NoneOk = true>
struct object : typed_arg<Name, Class, Ptr, NoneOk> {
    static constexpr bool python = true, output = false, text_output = false;
    struct holder {
        Ptr v;
        bool set(Ptr a) {
            v = a;
            return true;
        }
        Ptr native() { return v; }
    };
};

struct status {};
template <class T> struct value {};
struct nothing {};
struct outputs {};
struct recorded {};
struct character {};
template <class Result, class Work> struct own {};

template <class N> constexpr bool late() {
    if constexpr (requires { N::late; })
        return N::late;
    else
        return false;
}

template <class... T> struct type_list {};

// The Python parameters of a native parameter list.
template <class... N> struct python_params;
template <> struct python_params<> {
    using type = type_list<>;
};
template <class N0, class... N> struct python_params<N0, N...> {
    template <class L> struct push;
    template <class... T> struct push<type_list<T...>> {
        using type = std::conditional_t<N0::python, type_list<N0, T...>, type_list<T...>>;
    };
    using type = typename push<typename python_params<N...>::type>::type;
};

// What a method returns, as a result policy of the method generator.
template <class Kind, class... N> struct policy;
template <class... N> struct policy<status, N...> {
    using type = unraisable_result<int32_t, int32_t{-1}>;
};
template <class T, class... N> struct policy<value<T>, N...> {
    using type = unraisable_result<T, T{}>;
};
template <class... N> struct policy<nothing, N...> {
    using type = object_result;
};
// The result policy an output parameter names, else any object.
template <class N> struct param_result {
    using type = object_result;
};
template <class N>
    requires requires { typename N::result; }
struct param_result<N> {
    using type = typename N::result;
};
template <class... N> struct first_output {
    using type = object_result;
};
template <class N0, class... N> struct first_output<N0, N...> {
    using type = typename std::conditional_t<N0::output, param_result<N0>, first_output<N...>>::type;
};
template <class... N> struct policy<outputs, N...> {
    static constexpr int count = (0 + ... + int(N::output));
    static constexpr bool one_text = count == 1 && (false || ... || N::text_output);
    using type = std::conditional_t<
        one_text, text_result,
        std::conditional_t<count == 1, typename first_output<N...>::type, object_result>>;
};
template <class... N> struct policy<recorded, N...> : policy<outputs, N...> {};
template <class... N> struct policy<character, N...> {
    using type = object_result;
};
template <class Result, class Work, class... N> struct policy<own<Result, Work>, N...> {
    using type = Result;
};

template <class C, class R, class L> struct slot_of;
template <class C, class R, class... P> struct slot_of<C, R, type_list<P...>> {
    using type = R (*)(C*, typename P::type..., int);
};

// The table entry of an export method of class C.
template <class C, class Kind, class... N>
using slot_t = typename slot_of<C, typename policy<Kind, N...>::type::type,
                                typename python_params<N...>::type>::type;

}  // namespace svc

// Slots 0-2 of every service's table; the parameter and result names are
// visible to the method lists that follow them in a service's table.
template <class C> struct service_table {
    PyObject* (*initialize)(C* self, int skip_dispatch);
    PyObject* (*deinitialize)(C* self, int skip_dispatch);
    PyObject* (*_load_required_services)(C* self, int skip_dispatch);

    template <fixed_string N> using i32 = svc::i32<N>;
    template <fixed_string N> using i64 = svc::i64<N>;
    template <fixed_string N> using f64 = svc::f64<N>;
    template <fixed_string N> using chr = svc::chr<N>;
    template <fixed_string N, size_t W = 0> using text = svc::text<N, W>;
    template <fixed_string N, auto Class, class Ptr = PyObject*, bool NoneOk = true>
    using object = svc::object<N, Class, Ptr, NoneOk>;
    template <size_t S> using text_out = svc::text_out<S>;
    template <size_t S> using stripped_text_out = svc::stripped_text_out<S>;
    template <class T> using out = svc::out<T>;
    using status = svc::status;
    template <class T> using value = svc::value<T>;
    using nothing = svc::nothing;
    using outputs = svc::outputs;
    using recorded = svc::recorded;
    using character = svc::character;
    template <class Result, class Work> using own = svc::own<Result, Work>;
};

// ---- the frame's shared, non-template parts -----------------------------

// `from module import name`, with ImportError "cannot import name %S" when
// the module lacks the name.
ref import_name(const char* module, const char* name);
// A module global, then a built-in; NameError "name '%U' is not defined".
PyObject* module_global(PyObject* globals, PyObject* name);
// Construct the services named, in order, from the module's globals.
bool construct_services(PyObject* globals, PyObject* const* names, size_t n);
// `Services().initialize_service(self)`.
bool register_service(PyObject* globals, PyObject* self);
// `DllMainService().apptr` as a signed 64-bit integer.
bool root_handle(PyObject* globals, int64_t& out);
// AttributeError as for `None.<attr>`, when the binding member is None.
bool binding_present(PyObject* binding, const char* attr);

// ---- the binding of one call --------------------------------------------

// The binding a service method calls through, held for the whole method:
// Python code run while the arguments are taken (a conversion, a key's
// property, the collector, another thread) may replace the service's member
// or shut the library down. Every native call goes through `call`, which
// looks at the export's pointer immediately before calling it.
template <class S> class held_binding {
public:
    using W = typename S::binding;
    explicit held_binding(typename S::object* self)
        : held_(ref::borrow(reinterpret_cast<PyObject*>(self->*S::member))) {}

    W* get() const { return reinterpret_cast<W*>(held_.get()); }
    PyObject* object() const { return held_.get(); }

    // Whether binding slot `Slot` can reach its export now; else
    // RuntimeError naming the library (never loaded, or freed since).
    template <auto Slot> bool loaded() const {
        if (held_.get() != Py_None && get()->*export_pointer<Slot>::field) return true;
        binding_loaded(nullptr, S::dll);
        return false;
    }

    // Binding slot `Slot` with `a...`, when loaded: true (void exports) or
    // the result; false or empty with RuntimeError set otherwise.
    template <auto Slot, class... A> auto call(A... a) const {
        using R = typename slot_signature<decltype(Slot)>::result;
        bool ready = loaded<Slot>();
        if constexpr (std::is_void_v<R>) {
            if (ready) (get()->__pyx_vtab->*Slot)(get(), a...);
            return ready;
        } else {
            return ready ? std::optional<R>((get()->__pyx_vtab->*Slot)(get(), a...))
                         : std::optional<R>();
        }
    }

private:
    ref held_;
};

// ---- one export method ----------------------------------------------------

template <class S, fixed_string Name, auto Slot, auto Fp, const char* Doc, class Kind, class... N>
struct export_method {
    using C = typename S::object;
    using Policy = typename svc::policy<Kind, N...>::type;
    using R = typename Policy::type;

    template <size_t I> static constexpr size_t python_index() {
        constexpr bool is_python[] = {N::python..., false};
        size_t k = 0;
        for (size_t j = 0; j < I; ++j) k += is_python[j];
        return k;
    }

    template <class L> struct with;
    template <class... P> struct with<svc::type_list<P...>> {
        template <size_t... I>
        static R call(C* self, std::index_sequence<I...>, typename P::type... a) {
            held_binding<S> lib(self);
            if (!lib.template loaded<Slot>()) return R{};
            if constexpr (is_own<Kind>::value) {
                return is_own<Kind>::work::run(self, lib, a...);
            } else {
                std::tuple<typename N::holder...> h;
                [[maybe_unused]] auto args = std::forward_as_tuple(a...);
                bool ok = true;
                each(h, [&](auto& one) {
                    if constexpr (requires { one.make(); }) ok = ok && one.make();
                });
                // Late parameters (such as keys read from objects) are taken
                // after the others, so their errors come second.
                for (bool pass_late : {false, true})
                    (
                        [&] {
                            if constexpr (N::python)
                                if (svc::late<N>() == pass_late)
                                    ok = ok && std::get<I>(h).set(std::get<python_index<I>()>(args));
                        }(),
                        ...);
                each(h, [&](auto& one) {
                    if constexpr (requires { one.check(h); }) ok = ok && one.check(h);
                });
                if (!ok) return R{};
                auto native = lib.template call<Slot>(std::get<I>(h).native()...);
                if (!native) return R{};
                if constexpr (std::is_same_v<Kind, svc::nothing>) {
                    Py_RETURN_NONE;
                } else if constexpr (std::is_same_v<Kind, svc::outputs>) {
                    return collect(h);
                } else if constexpr (std::is_same_v<Kind, svc::recorded>) {
                    int32_t st = *native;
                    ref out = count_outputs > 0 ? ref::steal(collect(h)) : ref::borrow(Py_None);
                    if (!out || (st != 0 && !record(h, st))) return nullptr;
                    return out.release();
                } else if constexpr (std::is_same_v<Kind, svc::character>) {
                    // The byte as signed: chr() refuses a negative code.
                    return PyUnicode_FromOrdinal(static_cast<signed char>(*native));
                } else {
                    return *native;
                }
            }
        }
        // A table call from native code is checked as the Python entry checks:
        // the holders read their objects as the declared classes.
        static R body(C* self, typename P::type... a) {
            if (!(P::from_native(a) && ...)) return R{};
            return call(self, std::index_sequence_for<N...>{}, a...);
        }
        using type = method<Name, Policy, body, Doc, P...>;
    };

    template <class K> struct is_own : std::false_type {};
    template <class Result, class Work> struct is_own<svc::own<Result, Work>> : std::true_type {
        using work = Work;
    };
    static constexpr int count_outputs = (0 + ... + int(N::output));

    // `f` on every holder, in parameter order.
    template <class F> static void each(std::tuple<typename N::holder...>& h, F f) {
        std::apply([&](auto&... x) { (f(x), ...); }, h);
    }

    // A non-zero status on every parameter that records one, in order.
    static bool record(std::tuple<typename N::holder...>& h, int32_t st) {
        bool ok = true;
        each(h, [&](auto& one) {
            if constexpr (requires { one.record(st); }) ok = ok && one.record(st);
        });
        return ok;
    }

    // One output as itself, several as a tuple, in order.
    static PyObject* collect(std::tuple<typename N::holder...>& h) {
        constexpr int count = count_outputs;
        ref items[count > 0 ? count : 1];
        int k = 0;
        bool ok = true;
        std::apply(
            [&](auto&... x) {
                (
                    [&](auto& one) {
                        if constexpr (requires { one.result(); }) {
                            if (ok && !(items[k++] = ref::steal(one.result()))) ok = false;
                        }
                    }(x),
                    ...);
            },
            h);
        if (!ok) return nullptr;
        if constexpr (count == 1) {
            return items[0].release();
        } else {
            PyObject* t = PyTuple_New(count);
            if (!t) return nullptr;
            for (int i = 0; i < count; ++i) PyTuple_SET_ITEM(t, i, items[i].release());
            return t;
        }
    }

    using type = typename with<typename svc::python_params<N...>::type>::type;
};

// ---- the class --------------------------------------------------------------

template <class S, class... M> struct service;
// The one object member, the binding: visited, cleared to None.
template <class S> inline const object_member service_member[] = {{offset_of(S::member)}};
template <class S> inline const object_fields service_fields{service_member<S>};
template <class Service> inline pickle_spec service_pickle{
    Service::spec::unpickle, Service::spec::checksum, Service::spec::members, 1,
    Service::get_state,      Service::set_members,    Service::member_set};

// S gives: object (the instance struct), binding (its class struct),
// binding_table, member (pointer to the binding member), name (dotted class
// name), binding_module, binding_class, dll, init (the init export's
// binding slot), required (module globals constructed by
// _load_required_services, in order), checksum, members (checksum message),
// unpickle (name of the reconstruction function).
template <class S, class... M>
struct service {
    using spec = S;
    using C = typename S::object;
    using W = typename S::binding;
    using table_t = std::remove_pointer_t<decltype(C::__pyx_vtab)>;

    static inline PyTypeObject type;
    static inline PyTypeObject* binding_type = nullptr;
    static inline PyObject* globals = nullptr;
    static inline PyObject* required[std::size(S::required)] = {};
    static inline table_t table;

    static PyObject* obj(C* self) { return reinterpret_cast<PyObject*>(self); }

    // initialize: load the library, bring up what it needs, init it with the
    // root library's handle (status ignored).
    // The library initialised is the one loaded, even when the member was
    // replaced meanwhile.
    static PyObject* initialize_body(C* self) {
        held_binding<S> lib(self);
        if (!binding_present(lib.object(), "initialize")) return nullptr;
        if (!ref::steal(lib.get()->__pyx_vtab->initialize(lib.object(), 0))) return nullptr;
        if (!ref::steal(self->__pyx_vtab->_load_required_services(self, 0))) return nullptr;
        int64_t handle;
        if (!root_handle(globals, handle)) return nullptr;
        if (!lib.template call<S::init>(handle)) return nullptr;
        Py_RETURN_NONE;
    }
    static PyObject* deinitialize_body(C* self) {
        held_binding<S> lib(self);
        if (!binding_present(lib.object(), "deinitialize")) return nullptr;
        if (!ref::steal(lib.get()->__pyx_vtab->deinitialize(lib.object(), 0))) return nullptr;
        Py_RETURN_NONE;
    }
    static PyObject* load_body(C*) {
        if (!construct_services(globals, required, std::size(S::required))) return nullptr;
        Py_RETURN_NONE;
    }
    using initialize = method<"initialize", object_result, initialize_body, nullptr>;
    using deinitialize = method<"deinitialize", object_result, deinitialize_body, nullptr>;
    using load = method<"_load_required_services", object_result, load_body, nullptr>;
    using methods = method_list<initialize, deinitialize, load, M...>;

    static PyObject* tp_new(PyTypeObject* t, PyObject*, PyObject*) {
        PyObject* o = t->tp_alloc(t, 0);
        if (!o) return nullptr;
        reinterpret_cast<C*>(o)->__pyx_vtab = &table;
        reinterpret_cast<C*>(o)->*S::member = reinterpret_cast<W*>(Py_NewRef(Py_None));
        return o;
    }
    static int tp_init(PyObject* self, PyObject* args, PyObject* kwds) {
        static signature sig{"__init__", 0, {}};
        PyObject* none[1];
        if (!parse_args(sig, args, kwds, none)) return -1;
        ref w = ref::steal(PyObject_CallNoArgs(reinterpret_cast<PyObject*>(binding_type)));
        if (!w) return -1;
        assign_member(self, w.get());
        return register_service(globals, self) ? 0 : -1;
    }
    static void assign_member(PyObject* self, PyObject* v) {
        auto& field = reinterpret_cast<C*>(self)->*S::member;
        PyObject* old = reinterpret_cast<PyObject*>(field);
        field = reinterpret_cast<W*>(Py_NewRef(v));
        Py_XDECREF(old);
    }
    using life = lifecycle<service_fields<S>>;

    // Pickling: the state is the binding member.
    static PyObject* get_state(PyObject* self) {
        return PyTuple_Pack(1, reinterpret_cast<PyObject*>(reinterpret_cast<C*>(self)->*S::member));
    }
    static bool set_members(PyObject* self, PyObject* state) {
        PyObject* v = state_item(state, 0);
        if (!v || !check_set_type(v, binding_type, true)) return false;
        assign_member(self, v);
        return true;
    }
    static bool member_set(PyObject* self) {
        return reinterpret_cast<PyObject*>(reinterpret_cast<C*>(self)->*S::member) != Py_None;
    }

    static int exec(PyObject* m) {
        globals = PyModule_GetDict(m);
        for (size_t i = 0; i < std::size(S::required); ++i)
            if (!(required[i] = intern(S::required[i]))) return -1;
        table = table_t{{initialize::table_slot(), deinitialize::table_slot(), load::table_slot()},
                        M::table_slot()...};
        PyMethodDef* defs =
            methods::defs({pickling<service_pickle<service>>::reduce_def,
                           pickling<service_pickle<service>>::setstate_def});
        if (!defs) return -1;
        if (define_class(m, type,
                         {.name = S::name,
                          .size = sizeof(C),
                          .new_ = tp_new,
                          .init = tp_init,
                          .dealloc = life::dealloc,
                          .traverse = life::traverse,
                          .clear = life::clear,
                          .methods = defs,
                          .table = &table}) < 0 ||
            methods::ready(&type) < 0)
            return -1;
        void* binding_table;
        binding_type = import_class(S::binding_module, S::binding_class, sizeof(W), &binding_table);
        if (!binding_type) return -1;
        // The classes and entry points the service's own work uses.
        if constexpr (requires { S::import_classes(); })
            if (S::import_classes() < 0) return -1;
        const char* names[][2] = {{"vorn.services.services", "Services"},
                                  {"vorn.services.root_library_service", "DllMainService"}};
        for (auto& [from, name] : names) {
            ref v = import_name(from, name);
            if (!v || PyModule_AddObjectRef(m, name, v.get()) < 0) return -1;
        }
        // Further services that _load_required_services constructs.
        if constexpr (requires { S::imports; })
            for (auto& [from, name] : S::imports) {
                ref v = import_name(from, name);
                if (!v || PyModule_AddObjectRef(m, name, v.get()) < 0) return -1;
            }
        return enable_pickling<service_pickle<service>>(m, &type);
    }
};

}  // namespace vorn

#define VORN_SERVICE_SLOT(C, name, ...) vorn::svc::slot_t<C, __VA_ARGS__> name;

// Declares the instance struct `Class` and its table `Class_table`.
#define VORN_DECLARE_SERVICE(Class, Binding, member, METHODS) \
    struct Class##_table;                                     \
    struct Class {                                            \
        PyObject_HEAD                                         \
        Class##_table* __pyx_vtab;                            \
        Binding* member;                                      \
    };                                                        \
    struct Class##_table : vorn::service_table<Class> {       \
        METHODS(VORN_SERVICE_SLOT, Class)                     \
    };

#define VORN_SERVICE_METHOD(S, name, ...)                                                  \
    using name##_method =                                                                  \
        vorn::export_method<S, #name, &S::binding_table::name, &S::binding::fp_##name,     \
                            doc_##name, __VA_ARGS__>::type;
#define VORN_SERVICE_LIST(S, name, ...) , name##_method

// The names of a service description that follow from the service's module, class, binding
// and library (the member is "_" + the binding's module name, the
// reconstruction function "__unpickle_" + the class name); the description adds
// `required` and any imports of its own.
#define VORN_SERVICE_NAMES(SHORT, Class, Binding, BINDING_SHORT, LIB, Init, CHECKSUM)       \
    using object = Class;                                                                 \
    using binding = Binding;                                                              \
    using binding_table = Binding##_table;                                                \
    static constexpr auto member = &Class::_##BINDING_SHORT;                              \
    static constexpr const char* module = "vorn.services." #SHORT;                        \
    static constexpr const char* name = "vorn.services." #SHORT "." #Class;               \
    static constexpr const char* binding_module = "vorn.wrappers." #BINDING_SHORT;        \
    static constexpr const char* binding_class = #Binding;                                \
    static constexpr const char* dll = #LIB ".dll";                                       \
    static constexpr auto init = &Binding##_table::Init;                                  \
    static constexpr int32_t checksum = CHECKSUM;                                         \
    static constexpr const char* members = "_" #BINDING_SHORT;                            \
    static constexpr const char* unpickle = "__unpickle_" #Class;

// Defines the module of a service described by SPEC and methods METHODS;
// docstrings `doc_<export>` must be in scope.
#define VORN_SERVICE_MODULE(SHORT, SPEC, METHODS)                                \
    namespace {                                                                  \
    using namespace vorn::svc;                                                   \
    METHODS(VORN_SERVICE_METHOD, SPEC)                                           \
    using SHORT##_service = vorn::service<SPEC METHODS(VORN_SERVICE_LIST, SPEC)>; \
    }                                                                            \
    VORN_MODULE(SHORT, SPEC::module, SHORT##_service::exec)
