// TleService: the process's one two-line element-set service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/craft_tag_list.hpp"
#include "vorn/data/sat/elset_numeric.hpp"
#include "vorn/data/sat/tle_gp.hpp"
#include "vorn/wrappers/tle_wrapper.hpp"

VORN_FACADE(elset_service, TleService, TleWrapper, VORN_KEY_PAIR, SatKeyList, TleGp, TleSp)
