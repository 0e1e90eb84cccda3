"""Object interface to a family of native astrodynamics libraries."""
