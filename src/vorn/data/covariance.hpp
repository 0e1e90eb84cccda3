// Covariance records that native calls fill in place through data_ptr: six
// sigmas or variances, or a full 3x3 or 6x6 matrix row by row.
#pragma once
#include "vorn/data/array_class.hpp"

VORN_ARRAY_STRUCT(CovarianceDiagonal, double, 6)
VORN_ARRAY_STRUCT(CovarianceSigma6, double, 6)
VORN_ARRAY_STRUCT(Covariance33, double, 9)
VORN_ARRAY_STRUCT(Covariance66, double, 36)

VORN_CLASS(CovarianceDiagonal, "vorn.data.covariance", "CovarianceDiagonal",
           CovarianceDiagonal_table)
VORN_CLASS(CovarianceSigma6, "vorn.data.covariance", "CovarianceSigma6", CovarianceSigma6_table)
VORN_CLASS(Covariance33, "vorn.data.covariance", "Covariance33", Covariance33_table)
VORN_CLASS(Covariance66, "vorn.data.covariance", "Covariance66", Covariance66_table)
