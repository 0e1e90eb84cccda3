"""Vector, quaternion and matrix classes."""
