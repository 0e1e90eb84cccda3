// Modules whose classes hold vectors import the whole vector package with its
// layouts checked, in the package's fixed order, and keep Vector3.
#pragma once
#include <Python.h>
#include "vexlib/matrix4.hpp"
#include "vexlib/matrix4f.hpp"
#include "vexlib/quaternion.hpp"
#include "vexlib/quaternionf.hpp"
#include "vexlib/vector2.hpp"
#include "vexlib/vector3.hpp"
#include "vexlib/vector3f.hpp"
#include "vexlib/vector4.hpp"
#include "vexlib/vector4f.hpp"
#include "vorn/runtime/classes.hpp"

namespace vexlib {

// The package's classes in its fixed order; Vector3 comes last.
#define VEXLIB_CLASSES \
    Vector2, Quaternionf, Matrix4f, Vector3f, Vector4f, Vector4, Quaternion, Matrix4, Vector3

// The Vector3 class, or null with the import's error set.
inline PyTypeObject* import_vector_classes() { return vorn::import_classes<VEXLIB_CLASSES>(); }

}  // namespace vexlib
