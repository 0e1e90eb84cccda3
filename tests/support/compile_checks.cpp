// Test-only: declarations the compiler must refuse, each naming what is
// wrong, compiled with -fsyntax-only by tests/test_service_frame.py. Without
// FAULTS everything here is right and compiles; with it, each method of the
// service below but ProbeInit, ProbeSkipped and Later has one fault, the
// line of Placed is missing (so Later stands in its slot), and so has a call
// of the service's own work, the slot of the hand-written class, the lists of
// services two descriptions need, a stand-in's export, a module's name, a
// class's and an entry point's declared module.
#define VORN_IMPORT_PATH "vorn.services.probe_service"  // as the build defines it
#include "standin/standin.hpp"
#include "vorn/runtime/entry_points.hpp"
#include "vorn/services/frame.hpp"

// Each X(C, name, signature) gives the C signature that the METHODS entries, the docs and own_call
// are checked against. Its 21 exports come in the same order as the plain METHODS list, which
// leaves ProbeSkipped, Undeclared and Misspelt as holes.
#define PROBE_EXPORTS(X, C)                                    \
    X(C, ProbeInit, status_t(int64_t apPtr))                   \
    X(C, ProbeSkipped, void(vorn::chars<128> infoStr))         \
    X(C, Kind, double(double ds50UTC))                         \
    X(C, Count, double(double ds50UTC, int32_t saveMode))      \
    X(C, Name, status_t(const char* tconFile))                 \
    X(C, Doc, void(double ds50UTC, vorn::chars<20> dtg20))     \
    X(C, Result, double(double ds50UTC))                       \
    X(C, Dropped, status_t(int32_t xf_RP, const char* valueStr)) \
    X(C, Emptied, status_t(int32_t xf_RP, vorn::chars<512> valueStr)) \
    X(C, Counted, status_t(int32_t senKey))                    \
    X(C, Unkeyed, status_t(int32_t senKey))                    \
    X(C, Narrow, void(vorn::chars<128> infoStr))               \
    X(C, Headed, double(double ds50UTC))                       \
    X(C, Unentried, double(double ds50UTC))                    \
    X(C, Extra, double(double ds50UTC))                        \
    X(C, Unread, status_t(int32_t xf_RP))                      \
    X(C, Spaced, status_t (int32_t senKey))                    \
    X(C, Undeclared, status_t(int32_t senKey, char* line1))   \
    X(C, Misspelt, double(double ds50UTC))                     \
    X(C, Placed, double(double ds50UTC))                       \
    X(C, Later, double(double ds50UTC))
// The macro's table type, ProbeWrapper_table, has one member per export, and own_call below
// indexes it by member pointer.
VORN_DECLARE_BINDING(ProbeWrapper, "probe_wrapper", "Probe.dll", PROBE_EXPORTS)

namespace {

// Traits that VORN_SERVICE and held_binding read: the binding this service wraps, its class name,
// the name of the member holding the binding, and a checksum.
struct probe_service {
    using binding = ProbeWrapper;
    static constexpr const char* name = "_ProbeService";
    static constexpr const char* member = "_probe_wrapper";
    static constexpr int32_t checksum = 0x1;
};

// Every doc_<method> follows one layout: the name, then each Python input as name (type): text,
// then Returns. In it f64 reads as float, i32 and a status result as int, i64 as int64, text and
// outputs as str, and nothing as None.
constexpr char doc_ProbeInit[] =
    "ProbeInit\nParameters:\n    apPtr (int64): the handle\nReturns:\n    int: 0 on success";
constexpr char doc_Kind[] = "Kind\nParameters:\n    ds50UTC (float): a time\nReturns:\n    float";
constexpr char doc_Result[] = "Result\nParameters:\n    ds50UTC (float): a time\nReturns:\n    float";
constexpr char doc_Dropped[] =
    "Dropped\nParameters:\n    xf_RP (int): a field\n    valueStr (str): a value\nReturns:\n    None";
// The text_out<512> buffer is not listed as a parameter, because an output buffer is what the
// method returns, as str.
constexpr char doc_Emptied[] = "Emptied\nParameters:\n    xf_RP (int): a field\nReturns:\n    str";
// int in both branches, whether Counted is bound as status (plain) or as value<int32_t> (FAULTS).
constexpr char doc_Counted[] = "Counted\nParameters:\n    senKey (int): a key\nReturns:\n    int";
constexpr char doc_Unkeyed[] = "Unkeyed\nParameters:\n    senKey (int): a key\nReturns:\n    int";
constexpr char doc_Narrow[] = "Narrow\nParameters:\n    none\nReturns:\n    str";
constexpr char doc_Extra[] = "Extra\nParameters:\n    ds50UTC (float): a time\nReturns:\n    float";
// Unread and Dropped are status_unread<nothing> in the plain list, so their docs return None even
// though their exports return status_t.
constexpr char doc_Unread[] = "Unread\nParameters:\n    xf_RP (int): a field\nReturns:\n    None";
constexpr char doc_Spaced[] = "Spaced\nParameters:\n    senKey (int): a key\nReturns:\n    int";
// Written in both branches, though only the FAULTS list binds Undeclared; the plain list leaves it
// a hole.
constexpr char doc_Undeclared[] =
    "Undeclared\nParameters:\n    senKey (int): a key\nReturns:\n    str";
// Under FAULTS there is no Placed method for this doc, and Later, which takes Placed's slot, has
// no doc_Later.
constexpr char doc_Placed[] = "Placed\nParameters:\n    ds50UTC (float): a time\nReturns:\n    float";
#ifdef FAULTS
// Like the FAULTS Count entry, this doc has no saveMode, though the export takes one.
constexpr char doc_Count[] = "Count\nParameters:\n    ds50UTC (float): a time\nReturns:\n    float";
// Here and in the FAULTS Name entry the parameter is tConFile, while the export's signature says
// tconFile.
constexpr char doc_Name[] = "Name\nParameters:\n    tConFile (str): a file\nReturns:\n    int";
// The parameter is named ds50TAI, while the Doc method in both lists calls it ds50UTC.
constexpr char doc_Doc[] = "Doc\nParameters:\n    ds50TAI (float): a time\nReturns:\n    str";
// The first line names Later rather than Headed.
constexpr char doc_Headed[] = "Later\nParameters:\n    ds50UTC (float): a time\nReturns:\n    float";
// The parameter has no (type) part.
constexpr char doc_Unentried[] = "Unentried\nParameters:\n    ds50UTC: a time\nReturns:\n    float";
#else
constexpr char doc_Count[] =
    "Count\nParameters:\n    ds50UTC (float): a time\n    saveMode (int): a mode\nReturns:\n"
    "    float";
constexpr char doc_Name[] = "Name\nParameters:\n    tconFile (str): a file\nReturns:\n    int";
constexpr char doc_Doc[] = "Doc\nParameters:\n    ds50UTC (float): a time\nReturns:\n    str";
constexpr char doc_Headed[] = "Headed\nParameters:\n    ds50UTC (float): a time\nReturns:\n    float";
constexpr char doc_Unentried[] =
    "Unentried\nParameters:\n    ds50UTC (float): a time\nReturns:\n    float";
constexpr char doc_Later[] = "Later\nParameters:\n    ds50UTC (float): a time\nReturns:\n    float";
#endif

}  // namespace

#ifdef FAULTS
// Each entry differs from the plain list in one way: Kind takes ds50UTC as i32, Count drops
// saveMode, Name says tConFile, Result gives int32_t, Dropped and Emptied lose status_unread,
// Counted and Spaced are value<int32_t>, Unkeyed is recorded, Narrow's buffer is 16 wide, Extra
// gains an i32, Unread wraps status, Undeclared is bound, Misspelt's kind is hol, and Placed is
// gone. Doc, Headed and Unentried differ only in their docs.
#define METHODS(M)                                          \
    M(ProbeInit, status, i64<"apPtr">)                      \
    M(ProbeSkipped, hole)                                   \
    M(Kind, value<double>, i32<"ds50UTC">)                  \
    M(Count, value<double>, f64<"ds50UTC">)                 \
    M(Name, status, text<"tConFile", 512>)                  \
    M(Doc, outputs, f64<"ds50UTC">, text_out<20>)           \
    M(Result, value<int32_t>, f64<"ds50UTC">)                \
    M(Dropped, nothing, i32<"xf_RP">, text<"valueStr", 512>) \
    M(Emptied, outputs, i32<"xf_RP">, text_out<512>)         \
    M(Counted, value<int32_t>, i32<"senKey">)                \
    M(Unkeyed, recorded, i32<"senKey">)                     \
    M(Narrow, outputs, text_out<16>)                        \
    M(Headed, value<double>, f64<"ds50UTC">)                \
    M(Unentried, value<double>, f64<"ds50UTC">)             \
    M(Extra, value<double>, f64<"ds50UTC">, i32<"extra">)   \
    M(Unread, status_unread<status>, i32<"xf_RP">)          \
    M(Spaced, value<int32_t>, i32<"senKey">)                \
    M(Undeclared, status_unread<outputs>, i32<"senKey">, out<char>) \
    M(Misspelt, hol)                                        \
    M(Later, value<double>, f64<"ds50UTC">)
#else
// Each M(name, kind, inputs...) binds one export. The kind is status, value<T>, outputs, nothing,
// status_unread<K> (returned as K although the export returns status_t), or hole for an unbound
// export. Widths follow the export's chars<N>: Doc 20, Emptied 512, Narrow 128.
#define METHODS(M)                                          \
    M(ProbeInit, status, i64<"apPtr">)                      \
    M(ProbeSkipped, hole)                                   \
    M(Kind, value<double>, f64<"ds50UTC">)                  \
    M(Count, value<double>, f64<"ds50UTC">, i32<"saveMode">) \
    M(Name, status, text<"tconFile", 512>)                  \
    M(Doc, outputs, f64<"ds50UTC">, text_out<20>)           \
    M(Result, value<double>, f64<"ds50UTC">)                 \
    M(Dropped, status_unread<nothing>, i32<"xf_RP">, text<"valueStr", 512>) \
    M(Emptied, status_unread<outputs>, i32<"xf_RP">, text_out<512>) \
    M(Counted, status, i32<"senKey">)                       \
    M(Unkeyed, status, i32<"senKey">)                       \
    M(Narrow, outputs, text_out<128>)                       \
    M(Headed, value<double>, f64<"ds50UTC">)                \
    M(Unentried, value<double>, f64<"ds50UTC">)             \
    M(Extra, value<double>, f64<"ds50UTC">)                 \
    M(Unread, status_unread<nothing>, i32<"xf_RP">)         \
    M(Spaced, status, i32<"senKey">)                        \
    M(Undeclared, hole)                                     \
    M(Misspelt, hole)                                       \
    M(Placed, value<double>, f64<"ds50UTC">)                 \
    M(Later, value<double>, f64<"ds50UTC">)
#endif

// Defines probe_service_frame from the traits and METHODS; the offsetof check and the FAULTS
// VORN_MODULE below use its table and service_class.
VORN_SERVICE(probe_service, METHODS)

// The hole takes its export's place, and only that.
static_assert(offsetof(probe_service_frame::table, Kind) == 5 * sizeof(void*));

// A service's own work calls its exports with their own types.
[[maybe_unused]] static double own_call(const vorn::services::held_binding<probe_service>& lib) {
#ifdef FAULTS
    // Passes an int32_t where Kind's export takes double.
    return lib.call<&ProbeWrapper_table::Kind>(int32_t{1}).value_or(0.0);
#else
    // 1.0 matches Kind's double parameter; value_or(0.0) turns a call that gives no value into
    // 0.0.
    return lib.call<&ProbeWrapper_table::Kind>(1.0).value_or(0.0);
#endif
}

// The services a description needs: each once, constructed each once.
namespace {
namespace classes = vorn::services::classes;
// Under FAULTS TimeFuncService is listed twice; the plain branch lists it and EnvConstService once
// each.
struct needs_twice {
#ifdef FAULTS
    static constexpr vorn::services::python_class needs[] = {classes::TimeFuncService,
                                                             classes::TimeFuncService};
#else
    static constexpr vorn::services::python_class needs[] = {classes::TimeFuncService,
                                                             classes::EnvConstService};
#endif
};
// needs is the same in both branches. constructed lists positions in needs: {1, 0} names each of
// its two positions once, while the FAULTS {0, 0} names position 0 twice and position 1 never.
struct constructed_twice {
    static constexpr vorn::services::python_class needs[] = {classes::TimeFuncService,
                                                             classes::EnvConstService};
#ifdef FAULTS
    static constexpr size_t constructed[] = {0, 0};
#else
    static constexpr size_t constructed[] = {1, 0};
#endif
};
// constexpr, so construction_order is evaluated while the file compiles.
[[maybe_unused]] constexpr auto twice_order = vorn::services::construction_order<needs_twice>();
[[maybe_unused]] constexpr auto constructed_order =
    vorn::services::construction_order<constructed_twice>();
}  // namespace

// A base's name against the facades' declarations of it.
static_assert(vorn::services::base_named_as_declared("vorn.services._station_service",
                                                     "_SensorService") &&
              !vorn::services::base_named_as_declared("vorn.services._station_service",
                                                      "_StationService"));

// A hand-written class's table and methods.
struct Probe;
// Its one slot, first, takes the object and an int skip_dispatch; probe_fill below pairs the table
// with probe_methods.
struct Probe_table {
    PyObject* (*first)(Probe* self, int skip_dispatch);
};
struct Probe {
    PyObject_HEAD
    Probe_table* __pyx_vtab;
};
// Names first as Probe_table's slot, through VORN_FLAGGED_SLOT, for the method list to be matched
// against.
VORN_TABLE_SLOTS(Probe_table, VORN_FLAGGED_SLOT(Probe_table, first))

namespace {
Probe_table probe_table;
// Takes only self and returns a new reference to None.
PyObject* first(Probe*) { Py_RETURN_NONE; }
#ifdef FAULTS
using probe_methods = vorn::method_list<vorn::method<"firstly", vorn::object_result, first, nullptr>>;
#else
using probe_methods = vorn::method_list<vorn::method<"first", vorn::object_result, first, nullptr>>;
#endif
// Taking fill's address instantiates it for probe_table and probe_methods. Under FAULTS the method
// is called firstly, which is not the slot's name, first.
[[maybe_unused]] auto* probe_fill = &vorn::class_methods<&probe_table, probe_methods>::fill;
}  // namespace

// A class and an entry point made by this module are declared with it.
struct ProbeRecord {
    PyObject_HEAD
};
#ifdef FAULTS
// Under FAULTS the class is placed in vorn.data.probe_record and the entry point in
// vorn.astro.probe; neither is the VORN_IMPORT_PATH this file defines.
VORN_CLASS(ProbeRecord, "vorn.data.probe_record", "ProbeRecord")
inline constexpr vorn::entry_point<int (*)(int)> probe_entry{"vorn.astro.probe", "probe_entry", "int (int)"};
#else
// Both are declared in vorn.services.probe_service, the VORN_IMPORT_PATH defined at the top.
VORN_CLASS(ProbeRecord, "vorn.services.probe_service", "ProbeRecord")
inline constexpr vorn::entry_point<int (*)(int)> probe_entry{"vorn.services.probe_service",
                                                             "probe_entry", "int (int)"};
#endif
namespace {
// Its int(int) type matches the signature probe_entry declares.
int probe_function(int k) { return k; }
// Reads ProbeRecord's declared name, then exports probe_function on module m through probe_entry
// and returns the macro's int.
[[maybe_unused]] int define_probe(PyObject* m) {
    [[maybe_unused]] const char* name = VORN_CLASS_NAME(ProbeRecord);
    return VORN_EXPORT_ENTRY(m, probe_entry, &probe_function);
}
}  // namespace
#ifdef FAULTS
// A module named probe_elsewhere, which is not the last part of VORN_IMPORT_PATH, given the
// frame's service_class::exec.
VORN_MODULE(probe_elsewhere, probe_service_frame::service_class::exec)
#endif

// A stand-in's exports: each it models marked, the others written from the
// table.
#define PROBE_STANDIN_EXPORTS(X, C)             \
    X(C, ProbeModelled, status_t(int32_t senKey)) \
    X(C, ProbeUnmarked, status_t(int32_t senKey))
#define STANDIN_MODELLED_ProbeModelled STANDIN_MODELLED
STANDIN_EXPORT int32_t ProbeModelled(int32_t senKey) { return senKey; }
#ifdef FAULTS
// ProbeUnmarked has no STANDIN_MODELLED_ProbeUnmarked marker, so STANDIN_EXPORTS writes it from
// the table; this FAULTS definition is a second, hand-written one.
STANDIN_EXPORT int32_t ProbeUnmarked(int32_t senKey) { return senKey; }
#endif
// Writes the exports in PROBE_STANDIN_EXPORTS; ProbeModelled carries its STANDIN_MODELLED marker
// because its definition is written above.
STANDIN_EXPORTS(PROBE_STANDIN_EXPORTS)
// An export it does not model fails as a status wherever its table spells one.
static_assert(vorn::declares_status("status_t (int32_t senKey)") &&
              !vorn::declares_status("status_tx(int)"));
