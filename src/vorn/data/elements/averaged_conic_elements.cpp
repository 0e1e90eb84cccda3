// MeanKeplarianElements: the mean Keplerian element set. Unlike its bases it
// pickles, identified by the checksum of its member list.
#include "vorn/data/elements/averaged_conic_elements.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

using S = _AstroElements;
PyTypeObject MeanKeplarianElements_Type;
// Set in exec from the imported KeplarianElements class. The spec holds this variable's address,
// not its value, so the pointer must be filled before define_record runs.
PyTypeObject* KeplarianElements_Type = nullptr;
// Receives a copy of the base class's method table in import_element_base, so data_ptr here is the
// same function the base uses.
MeanKeplarianElements_table table;

// Each named field reads one slot of _elements by index; for example, "inc" is _elements[2] and
// "aop" is _elements[5]. The two hidden fields carry the raw array and the time as pickle state
// under their own names.
const vorn::field fields[] = {
    {"a", &S::_elements, 0, "semi major axis (a) in km"},
    {"ecc", &S::_elements, 1, "eccentricity (ecc) unitless"},
    {"inc", &S::_elements, 2, "inclination  (inc) in degrees"},
    {"ma", &S::_elements, 3, "mean anomaly (ma) in degrees"},
    {"raan", &S::_elements, 4, "right ascension of the ascending node (raan) in degrees"},
    {"aop", &S::_elements, 5, "argument of perigee (aop) in degrees"},
    vorn::field{"_elements", &S::_elements}.hidden().state("_elements"),
    vorn::field{"_time", &S::_time}.hidden().state("_time"),
};

// The checksum and the unpickle function name tie pickled state to this member list. describe
// comes from the _AstroElements table slots, which this class shares.
const vorn::record_spec spec{
    .name = VORN_CLASS_NAME(MeanKeplarianElements),
    .size = sizeof(MeanKeplarianElements),
    .doc = "Mean Keplarian Orbital Elements\n\n"
           "    index  element  unit\n"
           "    0      a        km\n"
           "    1      ecc      unitless\n"
           "    2      inc      degrees\n"
           "    3      ma       degrees\n"
           "    4      raan     degrees\n"
           "    5      aop      degrees\n\n"
           "Used in:\n"
           "    AstroFuncService.KepToEqnx\n"
           "    AstroFuncService.KepToPosVel\n"
           "    AstroFuncService.KepToUVW\n"
           "    AstroFuncService.EqnxToKep\n"
           "    AstroFuncService.PosVelToKep\n"
           "    AstroFuncService.PosVelMuToKep\n"
           "    AstroFuncService.SolveKepEqtn\n"
           "    AstroFuncService.CompTrueAnomaly\n"
           "    AstroFuncService.KepOscToMean\n"
           "    Sgp4PropService.Sgp4PosVelToKep",
    .fields = fields,
    .construct = vorn::construction::inherited,
    .base_type = &KeplarianElements_Type,
    .table = &table,
    .describe = vorn::table_slots<_AstroElements_table>::describe,
    .checksum = 0xc8abca0,
    .unpickle = "__pyx_unpickle_MeanKeplarianElements"};

int exec(PyObject* m) {
    _AstroElements_table* t;
    // Both imports run before the class is defined: first _AstroElements, then KeplarianElements,
    // whose table is copied into table. Either failure returns -1 before define_record.
    if (!vorn::import_class<_AstroElements>(t) ||
        data::import_element_base<KeplarianElements>(KeplarianElements_Type, table) < 0)
        return -1;
    // Only now are base_type and table filled, so the spec can be turned into
    // MeanKeplarianElements_Type.
    return vorn::define_record<spec>(m, MeanKeplarianElements_Type);
}

}  // namespace

VORN_MODULE(averaged_conic_elements, exec)
