// What the facade modules import for their bases' declarations: the classes'
// layouts, the runs of classes that recur, and the module macro. A facade is
// one description: its class, the classes it imports in order (`false` after
// the size for a class that publishes no method table), its base last.
//
//   VORN_FACADE_MODULE(elset_service, TleService,
//       {"vorn.wrappers.tle_wrapper", "TleWrapper", sizeof(TleWrapper)},
//       VORN_KEY_PAIR, ...,
//       VORN_FACADE_BASE(_elset_service, _TleService))
#pragma once
#include "vexlib/import_all.hpp"
#include "vorn/data/covariance.hpp"
#include "vorn/data/double_data_buffer.hpp"
#include "vorn/data/keys/craft_tag.hpp"
#include "vorn/data/keys/root_tag.hpp"
#include "vorn/runtime/facade.hpp"
#include "vorn/runtime/module.hpp"

#define VORN_COVARIANCE_CLASSES                                                       \
    {"vorn.data.covariance", "CovarianceDiagonal", sizeof(CovarianceDiagonal)},       \
        {"vorn.data.covariance", "CovarianceSigma6", sizeof(CovarianceSigma6)},       \
        {"vorn.data.covariance", "Covariance33", sizeof(Covariance33)},               \
        {"vorn.data.covariance", "Covariance66", sizeof(Covariance66)}

#define VORN_KEY_PAIR                                               \
    {"vorn.data.keys.root_tag", "_AstroKey", sizeof(_AstroKey)},    \
        {"vorn.data.keys.craft_tag", "SatKey", sizeof(SatKey)}

#define VORN_FACADE_BASE(SHORT, Base) {"vorn.services." #SHORT, #Base, sizeof(Base)}

#define VORN_FACADE_MODULE(SHORT, Class, ...)                                 \
    namespace {                                                               \
    int exec(PyObject* m) { return vorn::define_facade(m, #Class, {__VA_ARGS__}); } \
    }                                                                         \
    VORN_MODULE(SHORT, "vorn.services." #SHORT, exec)
