"""Astrodynamics computed inside the package: coordinate conversions, Lambert solvers and burn planning."""
