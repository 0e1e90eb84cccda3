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

// The package's classes in its fixed order, as {module, class, instance size}.
#define VEXLIB_CLASSES                                \
    {"vexlib.vector2", "Vector2", sizeof(Vector2)},       \
    {"vexlib.quaternionf", "Quaternionf", sizeof(Quaternionf)}, \
    {"vexlib.matrix4f", "Matrix4f", sizeof(Matrix4f)},    \
    {"vexlib.vector3f", "Vector3f", sizeof(Vector3f)},    \
    {"vexlib.vector4f", "Vector4f", sizeof(Vector4f)},    \
    {"vexlib.vector4", "Vector4", sizeof(Vector4)},       \
    {"vexlib.quaternion", "Quaternion", sizeof(Quaternion)}, \
    {"vexlib.matrix4", "Matrix4", sizeof(Matrix4)},       \
    {"vexlib.vector3", "Vector3", sizeof(Vector3)}

namespace vexlib {

// The Vector3 class, or null with the import's error set.
inline PyTypeObject* import_vector_classes() { return vorn::import_classes({VEXLIB_CLASSES}); }

}  // namespace vexlib
