// TleService: the process's one two-line element-set service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/craft_tag_list.hpp"
#include "vorn/data/sat/elset_numeric.hpp"
#include "vorn/data/sat/tle_gp.hpp"
#include "vorn/wrappers/tle_wrapper.hpp"

VORN_FACADE(elset_service, TleService,
                   {"vorn.wrappers.tle_wrapper", "TleWrapper", sizeof(TleWrapper)},
                   VORN_KEY_PAIR,
                   {"vorn.data.keys.craft_tag_list", "SatKeyList", sizeof(SatKeyList)},
                   {"vorn.data.sat.tle_gp", "TleGp", sizeof(TleGp), false},
                   {"vorn.data.sat.elset_numeric", "TleSp", sizeof(TleSp), false},
                   VORN_FACADE_BASE(_elset_service, _TleService))
