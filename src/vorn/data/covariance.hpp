// Covariance records that native calls fill in place through data_ptr: six
// sigmas or variances, or a full 3x3 or 6x6 matrix row by row.
#pragma once
#include "vorn/data/array_class.hpp"

VORN_ARRAY_STRUCT(CovarianceDiagonal, double, 6)
VORN_ARRAY_STRUCT(CovarianceSigma6, double, 6)
VORN_ARRAY_STRUCT(Covariance33, double, 9)
VORN_ARRAY_STRUCT(Covariance66, double, 36)
