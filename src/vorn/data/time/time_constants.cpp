// TimeConstants: the offsets and polar wander valid at one time.
#include "vorn/data/time/time_constants.hpp"
#include "vorn/runtime/list_class.hpp"

namespace {

using Array = vorn::list_class<TimeConstants, TimeConstants_table,
                               vorn::fixed_array<&TimeConstants::data>>;

// Array defines the class over TimeConstants' fixed array of five doubles.
int exec(PyObject* m) {
    // data_doc describes the data attribute, which is a view of the record's storage rather than a
    // copy.
    return Array::define(m, {.name = VORN_CLASS_NAME(TimeConstants),
                             .doc = "Timing constants: TAI-UTC (s), UT1-UTC (s), UT1 rate "
                                    "(ms/day), polar wander x, y (arcsec)",
                             .data_doc = "The five constants (a view of the record's storage)."});
}

}  // namespace

VORN_MODULE(time_constants, exec)
