// Properties generated from member pointers: a class lists its fields once,
// with a kind, and gets getters and setters with the package's conversions.
// Deleting a writable property raises NotImplementedError("__del__"); a failed
// assignment leaves the field as it was.
#pragma once
#include <Python.h>
#include <cstddef>
#include <type_traits>
#include "vorn/runtime/convert.hpp"

namespace vorn {

namespace detail {
template <class> struct member_of;
template <class C, class T> struct member_of<T C::*> {
    using cls = C;
    using type = T;
};
template <auto M> using cls_of = typename member_of<decltype(M)>::cls;
template <auto M> using type_of = typename member_of<decltype(M)>::type;

template <auto M> auto& field(PyObject* self) { return reinterpret_cast<cls_of<M>*>(self)->*M; }

inline int refuse_delete() {
    PyErr_SetString(PyExc_NotImplementedError, "__del__");
    return -1;
}

template <auto M> PyObject* get_value(PyObject* self, void*) { return from(field<M>(self)); }
template <auto M> int set_value(PyObject* self, PyObject* v, void*) {
    if (!v) return refuse_delete();
    type_of<M> x;
    if (!to(v, x)) return -1;
    field<M>(self) = x;
    return 0;
}
template <auto M> PyObject* get_truth(PyObject* self, void*) {
    return Py_NewRef(field<M>(self) ? Py_True : Py_False);
}
template <auto M> int set_truth(PyObject* self, PyObject* v, void*) {
    if (!v) return refuse_delete();
    int t = PyObject_IsTrue(v);
    if (t < 0) return -1;
    field<M>(self) = t;
    return 0;
}
template <auto M, size_t I> PyObject* get_element(PyObject* self, void*) {
    return from((field<M>(self))[I]);
}
template <auto M, size_t I> int set_element(PyObject* self, PyObject* v, void*) {
    if (!v) return refuse_delete();
    std::remove_reference_t<decltype((field<M>(self))[I])> x;
    if (!to(v, x)) return -1;
    field<M>(self)[I] = x;
    return 0;
}
template <auto M> PyObject* get_object(PyObject* self, void*) {
    PyObject* o = field<M>(self);
    return Py_NewRef(o ? o : Py_None);
}
template <auto M> int set_text(PyObject* self, PyObject* v, void*) {
    if (!v) return refuse_delete();
    if (!check_str_or_none(v)) return -1;
    assign_field(field<M>(self), v);
    return 0;
}
template <auto M, PyTypeObject** T, bool NoneOk> int set_object(PyObject* self, PyObject* v, void*) {
    if (!v) return refuse_delete();
    if (!check_set_type(v, *T, NoneOk)) return -1;
    assign_field(field<M>(self), v);
    return 0;
}
}  // namespace detail

// Numeric or truth field (int32_t, int64_t, char, double, bool), read-write.
template <auto M> constexpr PyGetSetDef rw(const char* name, const char* doc = nullptr) {
    return {name, detail::get_value<M>, detail::set_value<M>, doc, nullptr};
}
// Numeric or truth field, read-only.
template <auto M> constexpr PyGetSetDef ro(const char* name, const char* doc = nullptr) {
    return {name, detail::get_value<M>, nullptr, doc, nullptr};
}
// Integer field used as a boolean: reads True/False, stores the truth value
// of any object.
template <auto M> constexpr PyGetSetDef truth(const char* name, const char* doc = nullptr) {
    return {name, detail::get_truth<M>, detail::set_truth<M>, doc, nullptr};
}
// Element I of an inline numeric array field, read-write.
template <auto M, size_t I> constexpr PyGetSetDef rw_at(const char* name, const char* doc = nullptr) {
    return {name, detail::get_element<M, I>, detail::set_element<M, I>, doc, nullptr};
}
// Text field: exactly a str, or None.
template <auto M> constexpr PyGetSetDef text(const char* name, const char* doc = nullptr) {
    return {name, detail::get_object<M>, detail::set_text<M>, doc, nullptr};
}
// Object field typed as a class (looked up through *T, which may be imported).
template <auto M, PyTypeObject** T, bool NoneOk = true>
constexpr PyGetSetDef typed(const char* name, const char* doc = nullptr) {
    return {name, detail::get_object<M>, detail::set_object<M, T, NoneOk>, doc, nullptr};
}
// Object field, read-only: returns the stored object itself.
template <auto M> constexpr PyGetSetDef ro_object(const char* name, const char* doc = nullptr) {
    return {name, detail::get_object<M>, nullptr, doc, nullptr};
}

}  // namespace vorn
