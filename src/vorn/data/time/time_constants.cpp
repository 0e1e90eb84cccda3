// TimeConstants: the offsets and polar wander valid at one time.
#include "vorn/data/time/time_constants.hpp"

namespace {

constexpr char name[] = "vorn.data.time.time_constants.TimeConstants";
constexpr char doc[] =
    "Timing constants: TAI-UTC (s), UT1-UTC (s), UT1 rate (ms/day), polar wander x, y (arcsec)";
constexpr char data_doc[] = "The five constants (a view of the record's storage).";
using array = data::array_class<TimeConstants, TimeConstants_table, name, doc, data_doc>;

int exec(PyObject* m) { return VORN_ADD_ARRAY_CLASS(m, array); }

}  // namespace

VORN_MODULE(time_constants, "vorn.data.time.time_constants", exec)
