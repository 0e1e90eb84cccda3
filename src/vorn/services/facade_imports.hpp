// What the facade modules import for their bases' declarations (facade.hpp):
// the classes' declarations and the runs of classes that recur.
#pragma once
#include "vexlib/import_all.hpp"
#include "vorn/data/covariance.hpp"
#include "vorn/data/double_data_buffer.hpp"
#include "vorn/data/keys/craft_tag.hpp"
#include "vorn/data/keys/root_tag.hpp"
#include "vorn/services/facade.hpp"

#define VORN_COVARIANCE_CLASSES CovarianceDiagonal, CovarianceSigma6, Covariance33, Covariance66
#define VORN_KEY_PAIR _AstroKey, SatKey
