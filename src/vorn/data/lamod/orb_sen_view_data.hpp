// OrbSenViewData: the views of one sensor/satellite pair, `size` of them: the
// view times (days since 1950 UTC), azimuths and elevations (deg), ranges
// (km) and range rates (km/s), five runs of `size` doubles one after the
// other, which a native call writes from to_ptr on.
#pragma once
#include "vorn/data/array_class.hpp"

VORN_SIZED_BUFFER_STRUCT(OrbSenViewData, double)
VORN_CLASS(OrbSenViewData, "vorn.data.lamod.orb_sen_view_data", "OrbSenViewData",
           OrbSenViewData_table)
