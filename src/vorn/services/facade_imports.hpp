// What the facade modules import for their bases' declarations (facade.hpp):
// the classes' layouts and the runs of classes that recur.
#pragma once
#include "vexlib/import_all.hpp"
#include "vorn/data/covariance.hpp"
#include "vorn/data/double_data_buffer.hpp"
#include "vorn/data/keys/craft_tag.hpp"
#include "vorn/data/keys/root_tag.hpp"
#include "vorn/services/facade.hpp"

#define VORN_COVARIANCE_CLASSES                                                       \
    {"vorn.data.covariance", "CovarianceDiagonal", sizeof(CovarianceDiagonal)},       \
        {"vorn.data.covariance", "CovarianceSigma6", sizeof(CovarianceSigma6)},       \
        {"vorn.data.covariance", "Covariance33", sizeof(Covariance33)},               \
        {"vorn.data.covariance", "Covariance66", sizeof(Covariance66)}

#define VORN_KEY_PAIR                                               \
    {"vorn.data.keys.root_tag", "_AstroKey", sizeof(_AstroKey)},    \
        {"vorn.data.keys.craft_tag", "SatKey", sizeof(SatKey)}
