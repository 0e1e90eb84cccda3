// The service frame: a class over one native library that holds its binding
// in one member, registers itself with `Services` when constructed, and has
// one overridable method per export, whose slot N calls binding slot N.
//
// A service is one declaration in its module: a description of the class by
// name, the docstrings, and one line per method in slot order (export,
// result, parameters in native order):
//
//   struct _earth_model_service {                 // named after the module
//       using binding = EnvConstWrapper;
//       static constexpr const char* name = "_EnvConstService";
//       static constexpr const char* member = "_earth_model_wrapper";
//       static constexpr int32_t checksum = 0xbc45686;
//   };
//   constexpr char doc_EnvInit[] = "...";  ...
//   #define METHODS(M)                                                  (joined
//       M(EnvInit, status, i64<"apPtr">)                                 by back-
//       M(EnvGetInfo, outputs, text_out<128>)                            slashes)
//       M(EnvSaveFile, status, text<"envConstFile", 512>, i32<"saveMode">, i32<"saveForm">)
//   VORN_SERVICE(_earth_model_service, METHODS)
//
// Every service imports `Services` and `DllMainService` and constructs
// `DllMainService` first when it initialises. The description may add `needs`
// (the services it brings up besides, by their declarations in
// service_classes.hpp, each once, in the order the module imports them; it
// constructs them in that order, or in the order of `constructed`, their
// positions in `needs`, each once) and `import_classes()` (the classes its
// own work uses). Slot N's export must be binding slot N; an export the
// service skips is declared a hole, `M(Export, hole)`: a null slot, described
// as ("Export", "hole", (), False), with no Python method and no docstring.
// A service that a facade stands on has the name service_classes.hpp gives it.
//
// Checked when compiling, each failure naming the method: its place (the
// slot of another export, said before anything else of the line, with the
// export that slot holds); the result kind reads the export's result: a
// status (status_t in the .def) only status, recorded (on a method whose
// parameters record it) or status_unread, and they nothing else; each
// parameter kind passes the native type the export takes there (a pointer
// may go where the export takes it to const; an output text has the .def's
// width), as many as it takes (the error names the parameter, its position
// and the type the export takes); the inputs' names are the export's in its
// .def (the error names the position, the name given and the .def's); the
// docstring's first line is the export's name, and its "Parameters:" section
// has one entry "    name (..." per input, in order. (Methods with work of
// their own, `own` and `local`, make their own calls: their place and
// docstring are checked, and every call through a held binding passes the
// export exactly the types it takes.)
//
// Parameters: i32, i64, f64, chr (numbers, converted), text<name, width> (a
// str or None, passed as ASCII; text the library would read cut is
// refused), text_out<size> and stripped_text_out<size> (an output text
// buffer of the export's width), out<T> (an output value),
// object_arg<name, class, ptr, none_ok> (an instance handed on as it is);
// more in service_args.hpp. Inputs come before outputs, as in every export.
// Results: status (int32, -1 when the body fails: a failure is never a
// success), value<T> (native, 0 on failure), nothing (None), outputs (the
// output text, or a tuple of all outputs), status_unread<nothing> and
// status_unread<outputs> (the same over an export that returns a status the
// method does not read, so that no status is dropped unawares), recorded (a
// status that, when not 0, is recorded on the parameters that record, after
// the outputs were decoded; the result is the outputs, or None), character
// (a native char as the one-character str of its signed code),
// own<result, Work> (the service's own work: `Work::run(self, lib, python
// args...)`, for methods that build objects around the native call; `lib` is
// the call's held binding), local<result, body> (a method that makes no
// native call: `body(self, python args...)`). Native results never raise:
// after the arguments are taken, failures are reported as unraisable under
// the method's qualified name. A service whose binding is None or not loaded
// makes no native call (RuntimeError naming the library); the binding is held
// for the whole call and its export looked at again right before the native
// call, since taking the arguments may run Python code that shuts it down.
#pragma once
#include <Python.h>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include "vorn/runtime/binding.hpp"
#include "vorn/runtime/fields.hpp"
#include "vorn/runtime/method.hpp"
#include "vorn/runtime/pickling.hpp"
#include "vorn/runtime/text.hpp"
#include "vorn/runtime/types.hpp"
#include "vorn/services/instance.hpp"
#include "vorn/services/service_classes.hpp"

namespace vorn::services {

// ---- native parameters -------------------------------------------------------

// A native parameter of an export is a kind N whose `holder` carries its
// value through one call. N::python says whether it takes one of the
// method's arguments (an input) or is filled by the library (an output).
//   native()        what the export receives
//   set(argument)   inputs: take the argument (false with an error set)
//   N::late         inputs read after the others (keys, whose reading may run
//                   Python code), so that their errors come second
//   check(holders)  optional: run after every input is taken, to test them
//                   together
//   record(status)  optional: a non-zero status of a `recorded` method lands
//                   on it
//   make()          outputs, optional: run before any input is taken (a new
//                   record the library fills)
//   result()        outputs: the value as a Python object, after the call
template <class N> concept native_param = requires(typename N::holder h) {
    { N::python } -> std::convertible_to<bool>;
    h.native();
};
template <class H> concept made_first = requires(H h) { h.make(); };
template <class H, class All> concept checked_together = requires(H h, All& all) { h.check(all); };
template <class H> concept records_status = requires(H h) { h.record(int32_t{}); };
template <class H> concept gives_result = requires(H h) { h.result(); };
template <class N> constexpr bool is_late() {
    if constexpr (requires { N::late; })
        return N::late;
    else
        return false;
}

// The text helpers as the services' users know them, for the traceback entry
// of a text that fails.
inline constexpr char to_ascii[] = "vorn.data._common.to_ascii";
inline constexpr char cstring_free[] = "vorn.data._common.cstring_free";

// The holder of an input handed to the export as the method received it.
template <class T> struct as_given {
    T v;
    bool set(T a) {
        v = a;
        return true;
    }
    T native() { return v; }
};

template <class T, fixed_string Name> struct number : arg<T, Name> {
    static constexpr bool python = true;
    using holder = as_given<T>;
};
template <fixed_string Name> using i32 = number<int32_t, Name>;
template <fixed_string Name> using i64 = number<int64_t, Name>;
template <fixed_string Name> using f64 = number<double, Name>;
template <fixed_string Name> using chr = number<char, Name>;

template <fixed_string Name, size_t Width = 0> struct text : text_arg<Name> {
    static constexpr bool python = true;
    struct holder {
        ascii_text t{to_ascii};
        bool set(PyObject* o) { return t.set(o, Width, Name.value); }
        const char* native() { return t.c_str(); }
    };
};

// The width of an output text is the export's (its table declares the field
// `vorn::chars<Size>`): a kind of another width does not fit it.
template <size_t Size, bool Strip = false> struct text_out {
    static constexpr bool python = false, text_output = true;
    struct holder {
        text_buffer<Size> buf;
        chars<Size> native() { return reinterpret_cast<chars<Size>>(&buf.data); }
        PyObject* result() { return buf.decode(Strip, cstring_free); }
    };
};
template <size_t Size> using stripped_text_out = text_out<Size, true>;

template <class T> struct out {
    static constexpr bool python = false;
    struct holder {
        T v{};
        T* native() { return &v; }
        PyObject* result() { return from(v); }
    };
};

template <fixed_string Name, auto Class, class Ptr = PyObject*, bool NoneOk = true>
struct object_arg : typed_arg<Name, Class, Ptr, NoneOk> {
    static constexpr bool python = true;
    using holder = as_given<Ptr>;
};

// ---- results ---------------------------------------------------------------------

struct status {};
template <class T> struct value {};
struct nothing {};
struct outputs {};
// `nothing` or `outputs` over an export that returns a status the method
// does not read: named apart, so that a status is never dropped unawares.
template <class Kind> struct status_unread {};
struct recorded {};
struct character {};
template <class Result, class Work> struct own {
    using work = Work;
};
template <class Result, auto Body> struct local {};
// Not a result kind: `M(Export, hole)` is read by the declaration's macros.
// Declared so that a misspelt one is told as such.
struct hole;

template <class... N> constexpr int output_count() { return (0 + ... + int(!N::python)); }

// Whether the export behind binding slot `Slot` returns a status: its table
// declares the result status_t.
template <auto Slot>
inline constexpr bool returns_status = declares_status(export_pointer<Slot>::signature);

// What the export behind a method returns, as its result kind reads it: a
// status or an error code is an int32_t, a value its type, a character a
// char; a method that returns nothing or its outputs calls an export that
// returns nothing, or, declared status_unread, a status it does not read. A
// method with work of its own reads the result itself.
template <class Kind> struct export_result {
    using type = void;
};
template <class Kind> struct export_result<status_unread<Kind>> {
    using type = int32_t;
};
template <> struct export_result<status> {
    using type = int32_t;
};
template <> struct export_result<recorded> {
    using type = int32_t;
};
template <class T> struct export_result<value<T>> {
    using type = T;
};
template <> struct export_result<character> {
    using type = char;
};
template <class Kind> inline constexpr bool reads_its_own_result = false;
template <class Result, class Work> inline constexpr bool reads_its_own_result<own<Result, Work>> = true;
template <class Result, auto Body> inline constexpr bool reads_its_own_result<local<Result, Body>> = true;
template <class Kind, auto Slot>
inline constexpr bool result_kind_fits =
    reads_its_own_result<Kind> ||
    std::is_same_v<typename export_result<Kind>::type,
                   typename slot_signature<decltype(Slot)>::result>;
// The kinds that take a status: only they may stand over an export that
// returns one, and they stand over no other.
template <class Kind> inline constexpr bool takes_status = false;
template <> inline constexpr bool takes_status<status> = true;
template <> inline constexpr bool takes_status<recorded> = true;
template <class Kind> inline constexpr bool takes_status<status_unread<Kind>> = true;
// status_unread over what the method gives instead.
template <class Kind> inline constexpr bool unread_kind_fits = true;
template <class Kind>
inline constexpr bool unread_kind_fits<status_unread<Kind>> =
    std::is_same_v<Kind, nothing> || std::is_same_v<Kind, outputs>;
// The kinds a method line may name.
template <class Kind>
inline constexpr bool is_result_kind =
    takes_status<Kind> || reads_its_own_result<Kind> || std::is_same_v<Kind, nothing> ||
    std::is_same_v<Kind, outputs> || std::is_same_v<Kind, character>;
template <class T> inline constexpr bool is_result_kind<value<T>> = true;
template <class Kind, class... N> inline constexpr bool leads_with_result_kind = is_result_kind<Kind>;
// The shape of a method's result: a status left unread changes nothing there.
template <class Kind> struct result_shape {
    using type = Kind;
};
template <class Kind> struct result_shape<status_unread<Kind>> {
    using type = Kind;
};

// What a parameter kind hands its export: the native type of its holder. It
// fits the export's parameter when it is that type, or a pointer where the
// export takes the same pointer to const; nothing converts on the way.
template <class N> using native_of = decltype(std::declval<typename N::holder&>().native());
// A `char*` the library writes is a one-byte code or a text its table has
// not given a width yet (`vorn::chars<N>`): no parameter kind of a method
// line fits it, as none knows how much the library writes there (the error
// shows it as `text_of_undeclared_width`); a service's own work that knows
// passes it itself.
struct text_of_undeclared_width {};
template <class T> struct as_taken {
    using type = T;
};
template <> struct as_taken<char*> {
    using type = text_of_undeclared_width;
};
template <class Given, class Taken>
inline constexpr bool native_fits =
    std::is_same_v<Given, Taken> ||
    (std::is_pointer_v<Given> && std::is_pointer_v<Taken> &&
     std::is_same_v<const std::remove_pointer_t<Given>, std::remove_pointer_t<Taken>>);
template <size_t I, class Taken, class N> constexpr bool param_fits() {
    if constexpr (I < std::tuple_size_v<Taken>)
        return !std::is_same_v<std::tuple_element_t<I, Taken>, char*> &&
               native_fits<native_of<N>, std::tuple_element_t<I, Taken>>;
    else
        return false;
}

// A parameter kind that does not hand its export the native type it takes
// fails the build with the first line naming the method, the parameter (its
// position from 0, its name in the .def) and the type the export takes there:
//   'kinds_pass_what_the_export_takes' is not a member of 'Kind_parameters'
//   {aka 'vorn::services::parameter_kind_mismatch<in_method<"Kind">,
//   parameter<0, "ds50UTC">, export_takes<double>, kind_passes<int>>'}
// (`none` where the method or the export has no parameter at that position).
template <class Method, class Parameter, class ExportTakes, class KindPasses>
struct parameter_kind_mismatch {};
template <fixed_string Name> struct in_method {};
template <int Position, fixed_string Name> struct parameter {};
template <class T> struct export_takes {};
template <class T> struct kind_passes {};
struct none {};
struct parameter_kinds_fit {
    static constexpr bool kinds_pass_what_the_export_takes = true;
};

// So a parameter named otherwise than in the .def:
//   'named_as_in_the_def' is not a member of 'Name_names' {aka
//   'vorn::services::parameter_misnamed<in_method<"Name">,
//   parameter<0, "tConFile">, named_in_def<"tconFile">>'}
template <class Method, class Parameter, class NamedInDef> struct parameter_misnamed {};
template <fixed_string Name> struct named_in_def {};
struct parameter_names_fit {
    static constexpr bool named_as_in_the_def = true;
};

// `text` as a template argument.
template <size_t N> constexpr fixed_string<N + 1> spelled(std::string_view text) {
    char chars[N + 1]{};
    for (size_t i = 0; i < N; ++i) chars[i] = text[i];
    return fixed_string<N + 1>(chars);
}
// And a method line in the slot of another export (a line missing before
// it, a hole forgotten), naming the export the slot holds:
//   'in_the_slot_of_its_export' is not a member of 'Later_place' {aka
//   'vorn::services::slot_of_another_export<in_method<"Later">,
//   the_slot_holds<"Placed">>'}
template <class Method, class Holds> struct slot_of_another_export {};
template <fixed_string Name> struct the_slot_holds {};
struct slot_in_place {
    static constexpr bool in_the_slot_of_its_export = true;
};
template <class Table, fixed_string Name, size_t Slot, size_t Index> struct slot_place {
    using type = slot_in_place;
};
template <class Table, fixed_string Name, size_t Slot, size_t Index>
    requires(Slot != Index)
struct slot_place<Table, Name, Slot, Index> {
    static constexpr auto& names = table_slots<Table>::names;
    static constexpr std::string_view held = Slot < std::size(names) ? names[Slot] : "none";
    using type = slot_of_another_export<in_method<Name>, the_slot_holds<spelled<held.size()>(held)>>;
};

template <size_t I, class Tuple> struct element_or_none {
    using type = none;
};
template <size_t I, class Tuple>
    requires(I < std::tuple_size_v<Tuple>)
struct element_or_none<I, Tuple> {
    using type = std::tuple_element_t<I, Tuple>;
};

// Whether the first line of `doc` is the export's name.
constexpr bool doc_names_export(std::string_view doc, std::string_view name) {
    return doc.substr(0, doc.find('\n')) == name;
}

// Whether `doc` gives the inputs `names` in its "Parameters:" section, one
// entry each, in order, and no other: an entry is a line "    name (...",
// the name as a word of its own. -1 when it does; else the position of the
// first input without its entry there, or `n` when it gives another.
constexpr int doc_names_inputs(std::string_view doc, const std::string_view* names, size_t n) {
    constexpr auto word = identifier_char;
    constexpr std::string_view head = "Parameters:\n";
    size_t from = doc.find(head);
    if (from == std::string_view::npos) return n ? 0 : -1;
    from += head.size();
    const std::string_view part = doc.substr(from, doc.find("\nReturns:", from) - from);
    size_t given = 0;
    for (size_t line = 0; line < part.size();) {
        const size_t next = part.find('\n', line);
        const std::string_view text =
            part.substr(line, next == std::string_view::npos ? part.size() - line : next - line);
        line = next == std::string_view::npos ? part.size() : next + 1;
        if (text.substr(0, 4) != "    ") continue;
        size_t stop = 4;
        while (stop < text.size() && word(text[stop])) ++stop;
        if (stop == 4 || text.substr(stop, 2) != " (") continue;
        if (given == n || names[given] != text.substr(4, stop - 4)) return static_cast<int>(given);
        ++given;
    }
    return given == n ? -1 : static_cast<int>(given);
}

// The one output's result policy: a text, or what the output names.
template <class N> struct output_policy {
    using type = object_result;
};
template <class N>
    requires requires { N::text_output; }
struct output_policy<N> {
    using type = text_result;
};
template <class N>
    requires requires { typename N::result; }
struct output_policy<N> {
    using type = typename N::result;
};

template <class Kind, class... N> struct policy_of;
template <class... N> struct policy_of<status, N...> {
    using type = unraisable_result<int32_t, int32_t{-1}>;
};
template <class T, class... N> struct policy_of<value<T>, N...> {
    using type = unraisable_result<T, T{}>;
};
template <class... N> struct policy_of<nothing, N...> {
    using type = object_result;
};
template <class... N> struct policy_of<outputs, N...> {
    // One output keeps its own policy (an override must give a text, or the
    // record it makes); several are a tuple.
    using last = std::tuple_element_t<sizeof...(N) - 1, std::tuple<N...>>;
    using type = std::conditional_t<output_count<N...>() == 1, typename output_policy<last>::type,
                                    object_result>;
};
template <class Kind, class... N> struct policy_of<status_unread<Kind>, N...> : policy_of<Kind, N...> {};
template <class... N> struct policy_of<recorded, N...> {
    using type = std::conditional_t<output_count<N...>() == 1, typename policy_of<outputs, N...>::type,
                                    object_result>;
};
template <class... N> struct policy_of<character, N...> {
    using type = object_result;
};
template <class Result, class Work, class... N> struct policy_of<own<Result, Work>, N...> {
    using type = Result;
};

// ---- the binding of one call -----------------------------------------------------

bool binding_present(PyObject* binding, const char* attr);

// The binding a service method calls through, held for the whole method:
// Python code run while the arguments are taken (a conversion, a key's
// property, the collector, another thread) may replace the service's member
// or shut the library down. Every native call goes through `call`, which
// looks at the export's pointer immediately before calling it.
template <class D> class held_binding {
public:
    using W = typename D::binding;
    explicit held_binding(instance<W>* self)
        : held_(ref::borrow(reinterpret_cast<PyObject*>(self->binding))) {}

    W* get() const { return reinterpret_cast<W*>(held_.get()); }
    PyObject* object() const { return held_.get(); }

    // Whether binding slot `Slot` can reach its export now; else
    // RuntimeError naming the library (never loaded, or freed since).
    template <auto Slot> bool loaded() const {
        if (held_.get() != Py_None && get()->*export_pointer<Slot>::field) return true;
        binding_loaded(nullptr, binding_place<W>::dll);
        return false;
    }

    // Binding slot `Slot` with `a...`, when loaded: true (void exports) or
    // the result; false or empty with RuntimeError set otherwise.
    template <auto Slot, class... A> auto call(A... a) const {
        using R = typename slot_signature<decltype(Slot)>::result;
        // The arguments are the export's own types: nothing converts on the way.
        static_assert([]<size_t... I>(std::index_sequence<I...>) {
            using taken = typename slot_signature<decltype(Slot)>::params;
            return sizeof...(A) == std::tuple_size_v<taken> &&
                   (native_fits<A, std::tuple_element_t<I, taken>> && ...);
        }(std::index_sequence_for<A...>{}), "a call passes its export other types than it takes");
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

// ---- one export method ---------------------------------------------------------

// The method of export `Name`, slot `Index` of the service described by D,
// calling binding slot `Slot`; N are the native parameters, inputs first.
template <class D, fixed_string Name, int Index, auto Slot, const char* Doc, class Kind, class... N>
struct export_method {
    static_assert((native_param<N> && ...), "a parameter kind without a holder");
    static constexpr size_t inputs = (0 + ... + size_t(N::python));
    static_assert([] {
        constexpr bool python[] = {N::python..., false};
        for (size_t i = 0; i < sizeof...(N); ++i)
            if (python[i] != (i < inputs)) return false;
        return true;
    }(), "the inputs of an export come before its outputs");

    using C = instance<typename D::binding>;
    template <size_t I> using param = std::tuple_element_t<I, std::tuple<N...>>;

    // The result: a status (status_t in the .def) is taken by the kinds that
    // take one (or by work of its own), and they take nothing else; a
    // recorded status needs a parameter to land on.
    static constexpr bool result_fits = result_kind_fits<Kind, Slot>;
    static constexpr bool status_dropped =
        returns_status<Slot> && !takes_status<Kind> && !reads_its_own_result<Kind>;
    static constexpr bool status_invented = !returns_status<Slot> && takes_status<Kind>;
    static constexpr bool unread_fits = unread_kind_fits<Kind>;
    static constexpr bool recorded_nowhere =
        std::is_same_v<Kind, recorded> && !(records_status<typename N::holder> || ...);
    static constexpr bool result_told =
        status_dropped || status_invented || !unread_fits || recorded_nowhere;

    // The first position whose kind does not hand the export its parameter
    // (or that one side lacks); -1 when every one fits. A method with work of
    // its own makes its calls itself.
    template <size_t... I> static constexpr int first_unfit(std::index_sequence<I...>) {
        using taken = typename slot_signature<decltype(Slot)>::params;
        if constexpr (reads_its_own_result<Kind>) {
            return -1;
        } else {
            constexpr bool fit[] = {param_fits<I, taken, N>()..., true};
            for (size_t i = 0; i < sizeof...(N); ++i)
                if (!fit[i]) return static_cast<int>(i);
            constexpr size_t n = std::tuple_size_v<taken>;
            return n == sizeof...(N) ? -1 : static_cast<int>(n < sizeof...(N) ? n : sizeof...(N));
        }
    }
    static constexpr int unfit_param = first_unfit(std::index_sequence_for<N...>{});
    // The first that does not fit, spelled out in the type's name (above).
    template <int I> struct unfit {
        using type = parameter_kinds_fit;
    };
    template <int I>
        requires(I >= 0)
    struct unfit<I> {
        // The export's name for it, or the line's where the export has none.
        static constexpr std::string_view name = [] {
            std::string_view in_def = export_param_name(export_pointer<Slot>::signature, I);
            if constexpr (I < sizeof...(N))
                if constexpr (requires { param<I>::desc.name; })
                    if (in_def.empty()) return std::string_view(param<I>::desc.name);
            return in_def;
        }();
        using type = parameter_kind_mismatch<
            in_method<Name>, parameter<I, spelled<name.size()>(name)>,
            export_takes<typename as_taken<typename element_or_none<
                I, typename slot_signature<decltype(Slot)>::params>::type>::type>,
            kind_passes<typename element_or_none<I, std::tuple<native_of<N>...>>::type>>;
    };
    using parameter_kinds = typename unfit<unfit_param>::type;

    // The Python names of the inputs: those of the export's parameters in
    // its table (but for work of its own, whose arguments are its own), and
    // those the docstring gives, in order.
    template <size_t... I> static constexpr auto input_names(std::index_sequence<I...>) {
        return std::array<std::string_view, sizeof...(I) + 1>{
            std::string_view(param<I>::desc.name)..., std::string_view{}};
    }
    static constexpr auto names = input_names(std::make_index_sequence<inputs>{});
    // Their names are the .def's (checked once the kinds fit, so that a
    // parameter too many or too few is told once).
    static constexpr int misnamed_param = [] {
        if constexpr (!reads_its_own_result<Kind>)
            if (unfit_param < 0)
                for (size_t i = 0; i < inputs; ++i)
                    if (names[i] != export_param_name(export_pointer<Slot>::signature, i))
                        return static_cast<int>(i);
        return -1;
    }();
    template <int I> struct misnamed {
        using type = parameter_names_fit;
    };
    template <int I>
        requires(I >= 0)
    struct misnamed<I> {
        static constexpr std::string_view in_def = export_param_name(export_pointer<Slot>::signature, I);
        using type = parameter_misnamed<in_method<Name>, parameter<I, spelled<names[I].size()>(names[I])>,
                                        named_in_def<spelled<in_def.size()>(in_def)>>;
    };
    using parameter_names = typename misnamed<misnamed_param>::type;
    // The docstring: its first line the export's name, an entry for each
    // input (once the parameters are right).
    static constexpr bool doc_names_it = doc_names_export(Doc, Name.value);
    static constexpr int undocumented_param =
        unfit_param < 0 && misnamed_param < 0 ? doc_names_inputs(Doc, names.data(), inputs) : -1;
    using Policy = typename policy_of<Kind, N...>::type;
    using R = typename Policy::type;
    using holders = std::tuple<typename N::holder...>;
    static constexpr int count = output_count<N...>();

    template <class... P> struct with {
        static R body(C* self, typename P::type... a) {
            // A table call from native code is checked as the Python entry
            // checks: the holders read their objects as the declared classes.
            if (!(P::from_native(a) && ...)) return R{};
            held_binding<D> lib(self);
            if (!lib.template loaded<Slot>()) return R{};
            if constexpr (requires { typename Kind::work; })
                return Kind::work::run(self, lib, a...);
            else
                return call(lib, std::forward_as_tuple(a...), std::make_index_sequence<inputs>{});
        }
    };

    // (A method whose parameters do not fit is refused when compiling: no
    // call to make of it, and no errors besides.)
    template <class Args, size_t... I>
        requires(unfit_param >= 0)
    static R call(held_binding<D>&, Args, std::index_sequence<I...>) {
        return R{};
    }
    template <class Args, size_t... I>
        requires(unfit_param < 0)
    static R call(held_binding<D>& lib, [[maybe_unused]] Args args, std::index_sequence<I...>) {
        holders h;
        bool ok = true;
        // New outputs first; then the inputs, keys after the others; then the
        // checks of several inputs together.
        std::apply([&](auto&... x) { ((ok = ok && make(x)), ...); }, h);
        ((ok = ok && (is_late<param<I>>() || std::get<I>(h).set(std::get<I>(args)))), ...);
        ((ok = ok && (!is_late<param<I>>() || std::get<I>(h).set(std::get<I>(args)))), ...);
        std::apply([&](auto&... x) { ((ok = ok && check(x, h)), ...); }, h);
        if (!ok) return R{};
        auto native = std::apply([&](auto&... x) { return lib.template call<Slot>(x.native()...); }, h);
        if (!native) return R{};
        using shape = typename result_shape<Kind>::type;
        if constexpr (std::is_same_v<shape, nothing>) {
            Py_RETURN_NONE;
        } else if constexpr (std::is_same_v<shape, outputs>) {
            return collect(h);
        } else if constexpr (std::is_same_v<Kind, recorded>) {
            ref out = count > 0 ? ref::steal(collect(h)) : ref::borrow(Py_None);
            if (!out || (*native != 0 && !record(h, *native))) return nullptr;
            return out.release();
        } else if constexpr (std::is_same_v<Kind, character>) {
            // The byte as signed: chr() refuses a negative code.
            return PyUnicode_FromOrdinal(static_cast<signed char>(*native));
        } else {
            return *native;
        }
    }

    template <class H> static bool make(H& one) {
        if constexpr (made_first<H>) return one.make();
        return true;
    }
    template <class H> static bool check(H& one, holders& all) {
        if constexpr (checked_together<H, holders>) return one.check(all);
        return true;
    }

    // A non-zero status on every parameter that records one, in order.
    static bool record(holders& h, int32_t st) {
        bool ok = true;
        std::apply([&](auto&... x) {
            ((ok = ok && [&](auto& one) {
                 if constexpr (records_status<std::remove_reference_t<decltype(one)>>)
                     return one.record(st);
                 return true;
             }(x)),
             ...);
        }, h);
        return ok;
    }

    // One output as itself, several as a tuple, in order.
    static PyObject* collect(holders& h) {
        ref items[count > 0 ? count : 1];
        int k = 0;
        bool ok = true;
        std::apply([&](auto&... x) {
            ([&](auto& one) {
                 if constexpr (gives_result<std::remove_reference_t<decltype(one)>>)
                     if (ok && !(items[k++] = ref::steal(one.result()))) ok = false;
             }(x),
             ...);
        }, h);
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

    template <size_t... I>
    static auto python_method(std::index_sequence<I...>)
        -> method<Name, Policy, with<param<I>...>::body, Doc, param<I>...>;
    using type = decltype(python_method(std::make_index_sequence<inputs>{}));
    static constexpr auto binding_slot = Slot;
};

// A method that makes no native call: its own body, as any method.
template <class D, fixed_string Name, int Index, auto Slot, const char* Doc, class Result,
          auto Body, class... N>
struct export_method<D, Name, Index, Slot, Doc, local<Result, Body>, N...> {
    using type = method<Name, Result, Body, Doc, N...>;
    static constexpr auto binding_slot = Slot;
    static constexpr bool result_fits = true, status_dropped = false, status_invented = false,
                          unread_fits = true, recorded_nowhere = false, result_told = false;
    using parameter_kinds = parameter_kinds_fit;
    using parameter_names = parameter_names_fit;
    static constexpr std::string_view names[] = {std::string_view(N::desc.name)..., {}};
    static constexpr bool doc_names_it = doc_names_export(Doc, Name.value);
    static constexpr int undocumented_param = doc_names_inputs(Doc, names, sizeof...(N));
};

// A hole: binding slot `Index`, export `Name`, which the service skips (a
// base that binds a later export without those before it). Its slot is
// null, described as ("Name", "hole", (), False); it has no Python method.
template <fixed_string Name> struct hole_slot {
    static PyObject* describe() { return describe_native_slot(Name.value, "hole", nullptr, 0, false); }
};
template <fixed_string Name, int Index, auto Slot> struct hole_method {
    static constexpr bool hole = true;
    static constexpr auto name = Name;
};
template <class E> concept is_hole = E::hole;

// What the table holds in a method's slot, and its description.
template <class E> struct slot_parts {
    using slot_type = decltype(E::type::table_slot());
    static slot_type entry() { return E::type::table_slot(); }
    using described = typename E::type;
};
template <is_hole E> struct slot_parts<E> {
    using slot_type = void (*)();
    static slot_type entry() { return nullptr; }
    using described = hole_slot<E::name>;
};

// ---- the class ---------------------------------------------------------------------

// `Services().initialize_service(self)`; `DllMainService().apptr` as a signed
// 64-bit integer; construct the services named, in order, from the module's
// globals; `from module import name` with ImportError "cannot import name".
bool register_service(PyObject* globals, PyObject* self);
bool root_handle(PyObject* globals, int64_t& out);
bool construct_services(PyObject* globals, PyObject* const* names, size_t n);
ref import_name(const python_class& c);
// Bind the registry and the root-library service, then `needs`, in the
// module (as the service modules import them).
int import_names(PyObject* module, std::span<const python_class> needs);

// What a service's description says it needs (above): the services, as it
// imports them, and the order it constructs them in.
template <class D> constexpr std::span<const python_class> needs_of() {
    if constexpr (requires { D::needs; })
        return D::needs;
    else
        return {};
}
template <class D> constexpr auto construction_order() {
    static_assert([] {
        constexpr auto needs = needs_of<D>();
        for (size_t i = 0; i < needs.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (std::string_view(needs[i].module) == needs[j].module &&
                    std::string_view(needs[i].name) == needs[j].name)
                    return false;
        return true;
    }(), "needs lists a service twice");
    std::array<size_t, needs_of<D>().size()> order{};
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if constexpr (requires { D::constructed; }) {
        static_assert(std::size(D::constructed) == needs_of<D>().size() && [] {
            std::array<bool, needs_of<D>().size()> seen{};
            for (size_t at : D::constructed) {
                if (at >= seen.size() || seen[at]) return false;
                seen[at] = true;
            }
            return true;
        }(), "constructed gives the position in needs of each service, once");
        for (size_t i = 0; i < order.size(); ++i) order[i] = D::constructed[i];
    }
    return order;
}

// Slots 0-2 of every service's table.
template <class C> struct base_table {
    PyObject* (*initialize)(C* self, int skip_dispatch);
    PyObject* (*deinitialize)(C* self, int skip_dispatch);
    PyObject* (*_load_required_services)(C* self, int skip_dispatch);
};

// A service class's pickling (a variable of its own: GCC 12 misreads a
// static member of the class template given as a template argument).
template <class Service> inline pickle_spec service_pickle{
    nullptr, Service::description::checksum, nullptr, 1,
    Service::get_state, Service::set_members, Service::member_set};

// The class of the service module `Module` (its dotted name), described by
// D; E are its export methods in slot order.
template <const char* Module, class D, class Table, class... E>
struct service {
    using description = D;
    using W = typename D::binding;
    using C = instance<W>;

    static inline PyTypeObject type;
    static inline PyTypeObject* binding_type = nullptr;
    static inline PyObject* globals = nullptr;
    // The names of the services constructed before init, in order.
    static inline PyObject* required[1 + needs_of<D>().size()] = {};
    static inline Table table;

    static Table* table_of(C* self) { return static_cast<Table*>(self->vtab); }

    // initialize: load the library, bring up what it needs, init it with the
    // root library's handle (status ignored). The library initialised is the
    // one loaded, even when the member was replaced meanwhile.
    static PyObject* initialize_body(C* self) {
        held_binding<D> lib(self);
        if (!binding_present(lib.object(), "initialize")) return nullptr;
        if (!ref::steal(lib.get()->__pyx_vtab->initialize(lib.object(), 0))) return nullptr;
        {
            keep_attribute_storage keep;
            if (!ref::steal(table_of(self)->_load_required_services(self, 0))) return nullptr;
        }
        int64_t handle;
        if (!root_handle(globals, handle)) return nullptr;
        // Slot 3 of every library is its init export.
        using init = std::tuple_element_t<0, std::tuple<E...>>;
        static_assert(!is_hole<init>, "slot 3 of every library is its init export");
        if (!lib.template call<init::binding_slot>(handle)) return nullptr;
        Py_RETURN_NONE;
    }
    static PyObject* deinitialize_body(C* self) {
        held_binding<D> lib(self);
        if (!binding_present(lib.object(), "deinitialize")) return nullptr;
        if (!ref::steal(lib.get()->__pyx_vtab->deinitialize(lib.object(), 0))) return nullptr;
        Py_RETURN_NONE;
    }
    static PyObject* load_body(C*) {
        if (!construct_services(globals, required, std::size(required))) return nullptr;
        Py_RETURN_NONE;
    }
    using initialize = method<"initialize", object_result, initialize_body, nullptr>;
    using deinitialize = method<"deinitialize", object_result, deinitialize_body, nullptr>;
    using load = method<"_load_required_services", object_result, load_body, nullptr>;
    // The Python methods: every slot's but the holes'.
    template <class M> static auto listed(M) -> std::tuple<typename M::type>;
    template <is_hole M> static auto listed(M) -> std::tuple<>;
    template <class... M> static method_list<initialize, deinitialize, load, M...> all(std::tuple<M...>);
    using methods = decltype(all(std::tuple_cat(decltype(listed(std::declval<E>())){}...)));
    static PyObject* describe() {
        return describe_slots<initialize, deinitialize, load, typename slot_parts<E>::described...>();
    }

    static PyObject* tp_new(PyTypeObject* t, PyObject*, PyObject*) {
        PyObject* o = t->tp_alloc(t, 0);
        if (!o) return nullptr;
        reinterpret_cast<C*>(o)->vtab = &table;
        reinterpret_cast<C*>(o)->binding = reinterpret_cast<W*>(Py_NewRef(Py_None));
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
        assign_field(reinterpret_cast<C*>(self)->binding, v);
    }
    // The one object member, the binding: visited, cleared to None.
    static inline const object_member members[] = {{offset_of(&C::binding)}};
    static inline const object_fields fields{members};
    using life = lifecycle<fields>;

    // Pickling: the state is the binding member.
    static PyObject* get_state(PyObject* self) {
        return PyTuple_Pack(1, reinterpret_cast<PyObject*>(reinterpret_cast<C*>(self)->binding));
    }
    static bool set_members(PyObject* self, PyObject* state) {
        PyObject* v = state_item(state, 0);
        if (!v || !check_set_type(v, binding_type, true)) return false;
        assign_member(self, v);
        return true;
    }
    static bool member_set(PyObject* self) {
        return reinterpret_cast<PyObject*>(reinterpret_cast<C*>(self)->binding) != Py_None;
    }

    static int exec(PyObject* m) {
        globals = PyModule_GetDict(m);
        if (!(required[0] = intern(classes::DllMainService.name))) return -1;
        for (size_t i = 0; size_t at : construction_order<D>())
            if (!(required[++i] = intern(needs_of<D>()[at].name))) return -1;
        // Names that follow from the description: the class's dotted name, the
        // unpickle function and the member list of the checksum message.
        const char* class_name = kept_text(std::string(Module) + "." + D::name);
        service_pickle<service>.function = kept_text(std::string("__unpickle_") + D::name);
        service_pickle<service>.members = D::member;
        table = Table{{initialize::table_slot(), deinitialize::table_slot(), load::table_slot()},
                      slot_parts<E>::entry()...};
        PyMethodDef* defs = methods::defs({pickling<service_pickle<service>>::reduce_def,
                                          pickling<service_pickle<service>>::setstate_def});
        if (!defs) return -1;
        if (define_class(m, type,
                         {.name = class_name,
                          .size = sizeof(C),
                          .new_ = tp_new,
                          .init = tp_init,
                          .dealloc = life::dealloc,
                          .traverse = life::traverse,
                          .clear = life::clear,
                          .methods = defs,
                          .table = &table,
                          .describe = describe}) < 0 ||
            methods::ready(&type) < 0)
            return -1;
        typename class_of<W>::table* binding_table;
        binding_type = import_class<W>(binding_table);
        if (!binding_type) return -1;
        // The classes and entry points the service's own work uses.
        if constexpr (requires { D::import_classes(); })
            if (D::import_classes() < 0) return -1;
        if (import_names(m, needs_of<D>()) < 0) return -1;
        return enable_pickling<service_pickle<service>>(m, &type);
    }
};

}  // namespace vorn::services

// ---- the declaration ---------------------------------------------------------------

#define VORN_SERVICE_INDEX(name, ...) name##_slot,
// `M(Export, hole)` declares a hole; any other line a method.
#define VORN_SERVICE_CAT(a, b) VORN_SERVICE_CAT_(a, b)
#define VORN_SERVICE_CAT_(a, b) a##b
#define VORN_SERVICE_SECOND(a, b, ...) b
#define VORN_SERVICE_SECOND_OF(...) VORN_SERVICE_SECOND(__VA_ARGS__)
#define VORN_SERVICE_FIRST(a, ...) a
#define VORN_SERVICE_PROBE_hole ~, 1,
#define VORN_SERVICE_IS_HOLE(kind) VORN_SERVICE_SECOND_OF(VORN_SERVICE_CAT_(VORN_SERVICE_PROBE_, kind), 0, ~)
// A line's slot is its export's, checked before anything that line names
// (a docstring of another export's name may not be declared); the error
// names the export the slot holds.
#define VORN_SERVICE_METHOD(name, ...)                                                     \
    using name##_place = vorn::services::slot_place<                                       \
        binding_table, #name, name##_slot, vorn::export_pointer<&binding_table::name>::index>::type; \
    static_assert(name##_place::in_the_slot_of_its_export);                                \
    static_assert(vorn::export_pointer<&binding_table::name>::index == name##_slot,        \
                  "the slot of " #name " holds another export: the lines follow the .def, "  \
                  "one per export, `M(Export, hole)` for one the service skips");          \
    VORN_SERVICE_CAT(VORN_SERVICE_METHOD_,                                                 \
                     VORN_SERVICE_IS_HOLE(VORN_SERVICE_FIRST(__VA_ARGS__, ~)))(name, __VA_ARGS__)
#define VORN_SERVICE_METHOD_1(name, ...)                                                   \
    using name##_method = vorn::services::hole_method<#name, name##_slot, &binding_table::name>;
// The result kind first (a misspelt `hole` is told before its docstring is
// missed), then the result, the parameters, their names and the docstring.
#define VORN_SERVICE_METHOD_0(name, ...)                                                   \
    static_assert(vorn::services::leads_with_result_kind<__VA_ARGS__>,                     \
                  "the result kind of " #name " is none of status, recorded, "             \
                  "status_unread<...>, value<T>, nothing, outputs, character, own, local"); \
    using name##_method = vorn::services::export_method<                                   \
        description, #name, name##_slot, &binding_table::name, doc_##name, __VA_ARGS__>;  \
    static_assert(!name##_method::status_dropped,                                          \
                  "the export of " #name " returns a status (status_t in its .def), which "  \
                  "only status, recorded (on a method whose parameters record it) and "      \
                  "status_unread<nothing or outputs> (where it is not to be read) take");    \
    static_assert(!name##_method::status_invented,                                         \
                  "the result kind of " #name " takes a status, but its export returns none " \
                  "(its .def gives a result other than status_t)");                          \
    static_assert(name##_method::unread_fits,                                              \
                  "status_unread of " #name " takes nothing or outputs: what the method "    \
                  "gives instead of the status");                                            \
    static_assert(!name##_method::recorded_nowhere,                                        \
                  "the status of " #name " is recorded, but no parameter of it records one " \
                  "(a key): name status, or status_unread<...> where it is not to be read"); \
    static_assert(name##_method::result_fits || name##_method::result_told,                \
                  "the result kind of " #name " does not read its export's result type");    \
    using name##_parameters = name##_method::parameter_kinds;                               \
    static_assert(name##_parameters::kinds_pass_what_the_export_takes);                    \
    using name##_names = name##_method::parameter_names;                                    \
    static_assert(name##_names::named_as_in_the_def);                                      \
    static_assert(name##_method::doc_names_it,                                             \
                  "the docstring of " #name " does not begin with its name, " #name);        \
    static_assert(name##_method::undocumented_param == -1,                                 \
                  "the docstring of " #name " does not give its parameters in order under "  \
                  "\"Parameters:\", one entry \"    name (...\" each; the first it misses "   \
                  "(from 0, or their count: it gives another) is compared");
#define VORN_SERVICE_TABLE_SLOT(name, ...) vorn::services::slot_parts<name##_method>::slot_type name;
#define VORN_SERVICE_LIST(name, ...) , name##_method

// The service module SHORT (vorn.services.SHORT), described by the struct
// SHORT and the method list METHODS; docstrings `doc_<export>` in scope.
#define VORN_SERVICE(SHORT, METHODS)                                                    \
    namespace {                                                                         \
    namespace SHORT##_frame {                                                           \
    using namespace vorn;                                                               \
    using namespace vorn::services;                                                     \
    using description = SHORT;                                                          \
    inline constexpr char module_name[] = VORN_IMPORT_PATH;                             \
    using binding_table = std::remove_pointer_t<decltype(description::binding::__pyx_vtab)>; \
    enum : int { first_slot_ = 2, METHODS(VORN_SERVICE_INDEX) };                        \
    METHODS(VORN_SERVICE_METHOD)                                                        \
    struct table : base_table<instance<description::binding>> {                           \
        METHODS(VORN_SERVICE_TABLE_SLOT)                                                \
    };                                                                                  \
    using service_class = service<module_name, description, table METHODS(VORN_SERVICE_LIST)>; \
    static_assert(base_named_as_declared(module_name, description::name),              \
                  "the class of " VORN_IMPORT_PATH " is named otherwise where "         \
                  "service_classes.hpp declares it as a facade's base");               \
    }                                                                                   \
    }                                                                                   \
    VORN_MODULE(SHORT, SHORT##_frame::service_class::exec)
