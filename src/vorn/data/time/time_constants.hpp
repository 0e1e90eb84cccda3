// TimeConstants: one timing-constant record as the time-function library
// keeps it: TAI-UTC (s), UT1-UTC (s), UT1 rate (ms/day), polar wander x and
// y (arcsec), filled through data_ptr.
#pragma once
#include "vorn/data/array_class.hpp"

VORN_ARRAY_STRUCT(TimeConstants, double, 5)
VORN_CLASS(TimeConstants, "vorn.data.time.time_constants", "TimeConstants", TimeConstants_table)
