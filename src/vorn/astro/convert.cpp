// Coordinate conversions over the WGS 84 ellipsoid, computed here without any
// native library: geodetic <-> earth-fixed, inertial <-> earth-fixed through
// the Greenwich angle, and a site's south-east-zenith frame, azimuth,
// elevation and range, right ascension and declination.
//
// Each conversion is a C++ function and one description, from which come its
// Python function, its native entry point and its place in Convert. Vector
// operations on the caller's vectors go through the Vector3 method table, so
// a Python subclass's overrides run.
#include "vorn/astro/convert.hpp"
#include <cmath>
#include <initializer_list>
#include <utility>
#include "vexlib/import_all.hpp"
#include "vorn/runtime/dispatch.hpp"
#include "vorn/runtime/function.hpp"
#include "vorn/runtime/runtime.hpp"

namespace {

constexpr double EARTH_A_KM = 6378.137;
constexpr double EARTH_B_KM = 6356.752314245179;
constexpr double EARTH_E2 = 1.0 - EARTH_B_KM * EARTH_B_KM / (EARTH_A_KM * EARTH_A_KM);
constexpr double TWO_PI = 6.283185307179586;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double RAD2DEG = 57.29577951308232;
constexpr double DEG2RAD = 0.017453292519943295;

PyTypeObject* Vector3_Type;
Vector3_table* vector_table;
PyTypeObject* Matrix4_Type;
Matrix4_table* matrix_table;
PyTypeObject* LLH_Type;
LLH_table* llh_table;
// Matrix4.create_rotation_z and create_rotation_y. Matrix4 is an immutable
// class, so what the lookup finds at import is what every later lookup finds.
PyObject* rotation_z;
PyObject* rotation_y;

using vorn::ref;

PyObject* obj(void* p) { return reinterpret_cast<PyObject*>(p); }
Vector3* vec(PyObject* o) { return reinterpret_cast<Vector3*>(o); }
Vector3* vec(const ref& r) { return vec(r.get()); }

// The results, built as their classes' constructors build them.
Vector3* new_vector(double x, double y, double z) {
    auto* v = reinterpret_cast<Vector3*>(vorn::new_with_table(Vector3_Type, vector_table));
    if (v) v->x = x, v->y = y, v->z = z;
    return v;
}

LLH* new_llh(double latitude, double longitude, double height) {
    auto* g = reinterpret_cast<LLH*>(vorn::new_with_table(LLH_Type, llh_table));
    if (g) g->data[0] = latitude, g->data[1] = longitude, g->data[2] = height;
    return g;
}

PyObject* tuple_of(std::initializer_list<double> values) {
    ref t = ref::steal(PyTuple_New(static_cast<Py_ssize_t>(values.size())));
    if (!t) return nullptr;
    Py_ssize_t i = 0;
    for (double v : values) {
        PyObject* f = PyFloat_FromDouble(v);
        if (!f) return nullptr;
        PyTuple_SET_ITEM(t.get(), i++, f);
    }
    return t.release();
}

// An overriding vector method may return anything; what is read as a vector
// afterwards must be one.
ref checked_vector(PyObject* r) {
    ref v = ref::steal(r);
    if (v && !vorn::check_set_type(v.get(), Vector3_Type, false)) return {};
    return v;
}

ref transformed(Vector3* v, Matrix4* m) {
    return checked_vector(v->__pyx_vtab->transform(v, m, 0));
}

ref subtracted(Vector3* a, Vector3* b) { return checked_vector(a->__pyx_vtab->subtract(a, b, 0)); }

// v turned by `angle` about an axis: v transformed by the factory's matrix.
ref turned(Vector3* v, PyObject* factory, double angle) {
    if (!v) return {};
    ref a = ref::steal(PyFloat_FromDouble(angle));
    if (!a) return {};
    ref m = ref::steal(PyObject_CallOneArg(factory, a.get()));
    if (!m || !vorn::check_set_type(m.get(), Matrix4_Type, false)) return {};
    return transformed(v, reinterpret_cast<Matrix4*>(m.get()));
}

// A negative angle moved into [0, turn): one that is tiny rounds up to the
// turn itself when it is added, and that is 0.
double wrapped(double angle, double turn) {
    angle += turn;
    return angle == turn ? 0.0 : angle;
}

bool magnitude(Vector3* v, double& out) {
    out = v->__pyx_vtab->magnitude(v, 0);
    return !(out == -1.0 && PyErr_Occurred());
}

// Vector3.magnitude as the class defines it: its name, its descriptor and
// its entry, to tell an override from it. The class is immutable: what the
// import finds stays.
PyObject* magnitude_name;
PyObject* own_magnitude;
PyCFunction own_magnitude_entry;

// The angle above the plane of x and y of a vector of length `length`:
// asin(z / length) where the vector overrides magnitude(), as that is what
// its length means there; otherwise atan2 of the vertical and horizontal
// parts, as asin loses up to 1e-8 rad next to +-90 degrees. A zero length
// has no direction. False with the exception set.
bool angle_above(Vector3* v, double length, double& out) {
    auto* o = obj(v);
    if (vorn::may_override(o)) {
        PyObject* found = nullptr;
        int k = vorn::lookup_override(o, magnitude_name, own_magnitude, own_magnitude_entry, &found);
        Py_XDECREF(found);
        if (k < 0) return false;
        if (k > 0) {
            out = std::asin(v->z / length);
            return true;
        }
    }
    out = length == 0 ? NAN : std::atan2(v->z, std::hypot(v->x, v->y));
    return true;
}

// ---- earth model (geodetic <-> earth-fixed) ----------------------------------

constexpr char radiusn_doc[] =
    "The prime-vertical radius (km) at the "
    "geodetic latitude whose sine is s.";
double _get_earth_radiusn_from_sin_latitude(double s) {
    return EARTH_A_KM / std::sqrt(1.0 - EARTH_E2 * s * s);
}

constexpr char radius_doc[] =
    "The distance (km) from the earth's centre "
    "to the ellipsoid at a geodetic latitude (deg).";
double _get_earth_radius_from_latitude(double latitude) {
    double phi = latitude * DEG2RAD;
    double s = std::sin(phi);
    double n = _get_earth_radiusn_from_sin_latitude(s);
    double a = n * (1.0 - EARTH_E2) * s;
    double b = n * std::cos(phi);
    return std::sqrt(a * a + b * b);
}

constexpr char geodetic_doc[] =
    "The geodetic latitude (deg) of a "
    "geocentric latitude (deg) at a height (km).";
// Two fixed steps of tan(phi) = tan(psi) / (1 - e2 N / (N + h)).
double _geocentric_to_geodetic(double latitude_gc, double altitude) {
    double psi = latitude_gc * DEG2RAD;
    double n0 = _get_earth_radiusn_from_sin_latitude(std::sin(psi));
    double phi1 = std::atan(std::tan(psi) / (1.0 - EARTH_E2 * n0 / (n0 + altitude)));
    double n1 = _get_earth_radiusn_from_sin_latitude(std::sin(phi1));
    double phi2 = std::atan(std::tan(psi) / (1.0 - EARTH_E2 * n1 / (n1 + altitude)));
    return phi2 * RAD2DEG;
}

constexpr char llh_to_efg_doc[] =
    "The earth-fixed Vector3 (km) of a geodetic LLH.";
Vector3* _llh_to_efg(LLH* llh) {
    double phi = llh->data[0] * DEG2RAD, lambda = llh->data[1] * DEG2RAD;
    double n = _get_earth_radiusn_from_sin_latitude(std::sin(phi));
    return new_vector((n + llh->data[2]) * std::cos(phi) * std::cos(lambda),
                      (n + llh->data[2]) * std::cos(phi) * std::sin(lambda),
                      (n * (1.0 - EARTH_E2) + llh->data[2]) * std::sin(phi));
}

constexpr char efg_to_llh_doc[] =
    "The geodetic LLH of an earth-fixed Vector3 (km).";
LLH* _efg_to_llh(Vector3* efg) {
    double r;
    if (!magnitude(efg, r)) return nullptr;
    double x = efg->x, y = efg->y, z = efg->z;
    double psi = std::asin(z / r) * RAD2DEG;
    double lambda = 0.0;
    if (!(std::fabs(x) + std::fabs(y) < 1e-10)) {
        lambda = std::atan2(y, x) * RAD2DEG;
        if (lambda < 0) lambda = wrapped(lambda, 360.0);
    }
    double p = std::hypot(x, y);
    if (p < 1e-10) {
        double phi = z < 0 ? -90.0 : 90.0;
        return new_llh(phi, lambda, r - _get_earth_radius_from_latitude(phi));
    }
    double phi = _geocentric_to_geodetic(psi, _get_earth_radius_from_latitude(psi));
    double n = _get_earth_radiusn_from_sin_latitude(std::sin(phi * DEG2RAD));
    double next = phi;
    // The arctangent uses the N of the pass before.
    for (int pass = 0; pass < 5; ++pass) {
        double s = std::sin(phi * DEG2RAD);
        next = std::atan((EARTH_E2 * n * s + z) / p) * RAD2DEG;
        n = _get_earth_radiusn_from_sin_latitude(s);
        if (std::fabs(next - phi) < 1e-12) break;
        phi = next;
    }
    // p / cos(phi) - N loses kilometres near the axis, where cos(phi) -> 0;
    // this form is the same height elsewhere and stays exact there.
    double s = std::sin(next * DEG2RAD);
    double h = p * std::cos(next * DEG2RAD) + z * s -
               EARTH_A_KM * std::sqrt(1.0 - EARTH_E2 * s * s);
    return new_llh(next, lambda, h);
}

// ---- inertial, topocentric and sky angles -------------------------------------

// A site's sidereal angle and co-latitude (radians).
struct site_frame {
    double phi, theta, gamma;
    site_frame(LLH* site, double theta_g)
        : phi(site->data[0] * DEG2RAD),
          theta(site->data[1] * DEG2RAD + theta_g),
          gamma(HALF_PI - phi) {}
};

constexpr char eci_to_efg_doc[] =
    "An inertial Vector3 in the earth-fixed frame, theta_g the "
    "Greenwich angle (rad).";
Vector3* _eci_to_efg(Vector3* eci, double theta_g) {
    return vec(turned(eci, rotation_z, -theta_g).release());
}

constexpr char efg_to_eci_doc[] =
    "An earth-fixed Vector3 in the inertial frame, theta_g the "
    "Greenwich angle (rad).";
Vector3* _efg_to_eci(Vector3* efg, double theta_g) {
    return vec(turned(efg, rotation_z, theta_g).release());
}

ref site_eci_of(LLH* site, double theta_g) {
    ref efg = ref::steal(obj(_llh_to_efg(site)));
    if (!efg) return {};
    return ref::steal(obj(_efg_to_eci(vec(efg), theta_g)));
}

// Azimuth (from north through east), elevation and range of a SEZ vector.
// The wrap tests the east component, so E = -0.0 keeps atan2's -pi.
struct horizontal {
    double az, el, rng;
};
bool horizontal_of(Vector3* q, horizontal& out, bool zero_raises = false) {
    if (!magnitude(q, out.rng)) return false;
    if (zero_raises && out.rng == 0) {
        PyErr_SetString(PyExc_ZeroDivisionError, "float division");
        return false;
    }
    if (!angle_above(q, out.rng, out.el)) return false;
    out.az = std::atan2(q->y, -q->x);
    if (q->y < 0) out.az = wrapped(out.az, TWO_PI);
    return true;
}

// Right ascension and declination of an inertial vector, wrapped on y < 0.
PyObject* sky_of(const ref& d) {
    if (!d) return nullptr;
    double m;
    if (!magnitude(vec(d), m)) return nullptr;
    Vector3* v = vec(d);
    double dec;
    if (!angle_above(v, m, dec)) return nullptr;
    double ra = std::atan2(v->y, v->x);
    if (v->y < 0) ra = wrapped(ra, TWO_PI);
    return tuple_of({ra, dec});
}

// M(a, b): transforming by it turns by a about z, then by b about y.
Matrix4* eci_sez_matrix(double a, double b) {
    auto* m = reinterpret_cast<Matrix4*>(vorn::new_with_table(Matrix4_Type, matrix_table));
    if (!m) return nullptr;
    double* e = m->m;
    e[0] = std::cos(a) * std::cos(b), e[1] = std::sin(a), e[2] = -std::cos(a) * std::sin(b);
    e[4] = -std::sin(a) * std::cos(b), e[5] = std::cos(a), e[6] = std::sin(a) * std::sin(b);
    e[8] = std::sin(b), e[10] = std::cos(b);
    e[15] = 1.0;  // the rest of the identity
    return m;
}

constexpr char ra_dec_to_az_el_doc[] =
    "(az, el) of a direction, as seen "
    "from the earth's centre in the site's horizon frame.";
PyObject* _ra_dec_to_az_el(double ra_rad, double dec_rad, LLH* site, double theta_g) {
    site_frame f(site, theta_g);
    ref u = ref::steal(obj(new_vector(std::cos(ra_rad) * std::cos(dec_rad),
                                      std::sin(ra_rad) * std::cos(dec_rad), std::sin(dec_rad))));
    ref q = turned(vec(turned(vec(u), rotation_z, -f.theta)), rotation_y, -f.gamma);
    horizontal h;
    if (!q || !horizontal_of(vec(q), h)) return nullptr;
    return tuple_of({h.az, h.el});
}

constexpr char eci_to_ra_dec_doc[] =
    "Topocentric (ra, dec) of an inertial "
    "target seen from the site.";
PyObject* _eci_to_ra_dec(Vector3* target_eci, LLH* site, double theta_g) {
    ref site_eci = site_eci_of(site, theta_g);
    if (!site_eci) return nullptr;
    return sky_of(subtracted(target_eci, vec(site_eci)));
}

constexpr char az_el_to_ra_dec_doc[] =
    "(ra, dec) of a direction given in "
    "the site's horizon frame.";
PyObject* _az_el_to_ra_dec(double az_rad, double el_rad, LLH* site, double theta_g) {
    site_frame f(site, theta_g);
    ref s = ref::steal(obj(new_vector(-std::cos(az_rad) * std::cos(el_rad),
                                      std::sin(az_rad) * std::cos(el_rad), std::sin(el_rad))));
    return sky_of(turned(vec(turned(vec(s), rotation_y, f.gamma)), rotation_z, f.theta));
}

constexpr char az_el_rng_to_sez_doc[] =
    "The south-east-zenith Vector3.";
Vector3* _az_el_rng_to_sez(double az_rad, double el_rad, double rng_km) {
    return new_vector(-std::cos(az_rad) * rng_km * std::cos(el_rad),
                      std::sin(az_rad) * rng_km * std::cos(el_rad), std::sin(el_rad) * rng_km);
}

constexpr char sez_to_az_el_rng_doc[] =
    "(az, el, rng) of a south-east-zenith Vector3.";
PyObject* _sez_to_az_el_rng(Vector3* sez_vec) {
    horizontal h;
    if (!horizontal_of(sez_vec, h, true)) return nullptr;
    return tuple_of({h.az, h.el, h.rng});
}

// site_eci plus the SEZ vector turned into the inertial frame.
Vector3* sez_offset_to_eci(Vector3* sez, LLH* site, double theta_g) {
    site_frame f(site, theta_g);
    ref v = turned(vec(turned(sez, rotation_y, f.gamma)), rotation_z, f.theta);
    if (!v) return nullptr;
    ref site_eci = site_eci_of(site, theta_g);
    if (!site_eci) return nullptr;
    Vector3* base = vec(site_eci);
    return vec(checked_vector(base->__pyx_vtab->add(base, vec(v), 0)).release());
}

constexpr char az_el_rng_to_eci_doc[] =
    "The inertial Vector3 of a "
    "target seen from the site.";
Vector3* _az_el_rng_to_eci(double az_rad, double el_rad, double rng_km, LLH* site,
                           double theta_g) {
    ref s = ref::steal(obj(_az_el_rng_to_sez(az_rad, el_rad, rng_km)));
    if (!s) return nullptr;
    return sez_offset_to_eci(vec(s), site, theta_g);
}

constexpr char sez_to_eci_doc[] =
    "The inertial Vector3 of a south-east-zenith "
    "offset from the site.";
Vector3* _sez_to_eci(Vector3* sez_vec, LLH* site, double theta_g) {
    return sez_offset_to_eci(sez_vec, site, theta_g);
}

constexpr char create_eci_sez_matrix_from_llh_doc[] =
    "The site's inertial to "
    "south-east-zenith Matrix4.";
Matrix4* _create_eci_sez_matrix_from_llh(LLH* site, double theta_g) {
    site_frame f(site, theta_g);
    return eci_sez_matrix(-f.theta, -f.gamma);
}

// Horizontal angles of eci - site_eci in the frame of `eci_sez_mat`.
bool look_angles(Vector3* eci, Matrix4* eci_sez_mat, Vector3* site_eci, horizontal& h) {
    ref d = subtracted(eci, site_eci);
    if (!d) return false;
    ref q = transformed(vec(d), eci_sez_mat);
    return q && horizontal_of(vec(q), h);
}

constexpr char eci_matrix_eci_to_az_el_rng_doc[] =
    "Vector3(az, el, "
    "rng) of a target through a precomputed matrix; theta_g is not read.";
Vector3* _eci_matrix_eci_to_az_el_rng(Vector3* eci, Matrix4* eci_sez_mat, Vector3* site_eci,
                                      double) {
    horizontal h;
    if (!look_angles(eci, eci_sez_mat, site_eci, h)) return nullptr;
    return new_vector(h.az, h.el, h.rng);
}

constexpr char eci_llh_eci_to_az_el_rng_doc[] =
    "(az, el, rng) of an "
    "inertial target from the site at the given inertial position.";
PyObject* _eci_llh_eci_to_az_el_rng(Vector3* eci, LLH* site, Vector3* site_eci, double theta_g) {
    ref m = ref::steal(obj(_create_eci_sez_matrix_from_llh(site, theta_g)));
    horizontal h;
    if (!m || !look_angles(eci, reinterpret_cast<Matrix4*>(m.get()), site_eci, h)) return nullptr;
    return tuple_of({h.az, h.el, h.rng});
}

constexpr char eci_llh_to_az_el_rng_doc[] =
    "(az, el, rng) of an inertial target from "
    "the site.";
PyObject* _eci_llh_to_az_el_rng(Vector3* eci, LLH* site, double theta_g) {
    ref site_eci = site_eci_of(site, theta_g);
    if (!site_eci) return nullptr;
    return _eci_llh_eci_to_az_el_rng(eci, site, vec(site_eci), theta_g);
}

// ---- the conversions -----------------------------------------------------------

// A result of a class, given to native callers as its struct.
template <class T> struct instance_of : vorn::object_result {
    using type = T*;
    static T* error() { return nullptr; }
    static PyObject* to_python(T* p) { return obj(p); }
};
using real = vorn::raising_result<double>;  // never fails
using tuple = vorn::object_result;

template <vorn::fixed_string N> using number = vorn::arg<double, N>;
template <vorn::fixed_string N> using vector = vorn::typed_arg<N, &Vector3_Type, Vector3*, false>;
using llh = vorn::typed_arg<"llh", &LLH_Type, LLH*, false>;
using site = vorn::typed_arg<"site", &LLH_Type, LLH*, false>;
using matrix = vorn::typed_arg<"eci_sez_mat", &Matrix4_Type, Matrix4*, false>;
using theta_g = number<"theta_g">;

constexpr bool in_convert = true, module_only = false;

// One conversion: the module's function `Name`, also in Convert under its name
// without the underscore when `InConvert`, and its native entry point (the
// function's arguments, then a flag it ignores) under the signature that
// convert.hpp gives it.
template <vorn::fixed_string Name, bool InConvert, class Result, auto Body, const char* Doc,
          class... P>
struct conversion : vorn::function<Name, Result, Body, Doc, P...> {
    static constexpr const char* name = Name.value;
    static constexpr bool aliased = InConvert;
    static int export_entry(PyObject* m) {
        return VORN_EXPORT_ENTRY(m, convert::entry<Name>::point, &conversion::entry);
    }
};

template <class... C> struct conversion_list {
    // The functions, then the entry points, in order.
    static int add(PyObject* m) {
        if (vorn::add_functions<C...>(m) < 0) return -1;
        int r = 0;
        ((r = r < 0 ? r : C::export_entry(m)), ...);
        return r;
    }
    // Convert's static methods: the module's functions under their short names.
    static int alias(PyObject* m, PyTypeObject* convert) {
        for (auto [name, aliased] : {std::pair{C::name, C::aliased}...}) {
            if (!aliased) continue;
            ref f = ref::steal(PyObject_GetAttrString(m, name));
            if (!f || PyDict_SetItemString(convert->tp_dict, name + 1, f.get()) < 0) return -1;
        }
        PyType_Modified(convert);
        return 0;
    }
};

using conversions = conversion_list<
    conversion<"_get_earth_radiusn_from_sin_latitude", module_only, real,
               _get_earth_radiusn_from_sin_latitude, radiusn_doc, number<"s">>,
    conversion<"_get_earth_radius_from_latitude", module_only, real,
               _get_earth_radius_from_latitude, radius_doc, number<"latitude">>,
    conversion<"_geocentric_to_geodetic", module_only, real, _geocentric_to_geodetic,
               geodetic_doc, number<"latitude_gc">, number<"altitude">>,
    conversion<"_llh_to_efg", in_convert, instance_of<Vector3>, _llh_to_efg, llh_to_efg_doc, llh>,
    conversion<"_efg_to_llh", in_convert, instance_of<LLH>, _efg_to_llh, efg_to_llh_doc,
               vector<"efg">>,
    conversion<"_eci_to_efg", in_convert, instance_of<Vector3>, _eci_to_efg, eci_to_efg_doc,
               vector<"eci">, theta_g>,
    conversion<"_efg_to_eci", in_convert, instance_of<Vector3>, _efg_to_eci, efg_to_eci_doc,
               vector<"efg">, theta_g>,
    conversion<"_ra_dec_to_az_el", in_convert, tuple, _ra_dec_to_az_el, ra_dec_to_az_el_doc,
               number<"ra_rad">, number<"dec_rad">, site, theta_g>,
    conversion<"_eci_to_ra_dec", in_convert, tuple, _eci_to_ra_dec, eci_to_ra_dec_doc,
               vector<"target_eci">, site, theta_g>,
    conversion<"_az_el_to_ra_dec", in_convert, tuple, _az_el_to_ra_dec, az_el_to_ra_dec_doc,
               number<"az_rad">, number<"el_rad">, site, theta_g>,
    conversion<"_az_el_rng_to_sez", in_convert, instance_of<Vector3>, _az_el_rng_to_sez,
               az_el_rng_to_sez_doc, number<"az_rad">, number<"el_rad">, number<"rng_km">>,
    conversion<"_sez_to_az_el_rng", in_convert, tuple, _sez_to_az_el_rng, sez_to_az_el_rng_doc,
               vector<"sez_vec">>,
    conversion<"_az_el_rng_to_eci", in_convert, instance_of<Vector3>, _az_el_rng_to_eci,
               az_el_rng_to_eci_doc, number<"az_rad">, number<"el_rad">, number<"rng_km">, site,
               theta_g>,
    conversion<"_create_eci_sez_matrix_from_llh", in_convert, instance_of<Matrix4>,
               _create_eci_sez_matrix_from_llh, create_eci_sez_matrix_from_llh_doc, site, theta_g>,
    conversion<"_eci_matrix_eci_to_az_el_rng", in_convert, instance_of<Vector3>,
               _eci_matrix_eci_to_az_el_rng, eci_matrix_eci_to_az_el_rng_doc, vector<"eci">,
               matrix, vector<"site_eci">, theta_g>,
    conversion<"_eci_llh_eci_to_az_el_rng", in_convert, tuple, _eci_llh_eci_to_az_el_rng,
               eci_llh_eci_to_az_el_rng_doc, vector<"eci">, site, vector<"site_eci">, theta_g>,
    conversion<"_eci_llh_to_az_el_rng", in_convert, tuple, _eci_llh_to_az_el_rng,
               eci_llh_to_az_el_rng_doc, vector<"eci">, site, theta_g>,
    conversion<"_sez_to_eci", in_convert, instance_of<Vector3>, _sez_to_eci, sez_to_eci_doc,
               vector<"sez_vec">, site, theta_g>>;

// ---- Convert ------------------------------------------------------------------

PyTypeObject Convert_Type;

PyObject* convert_new(PyTypeObject* t, PyObject*, PyObject*) { return t->tp_alloc(t, 0); }

// No members: the state is empty and only an instance dict travels.
PyObject* no_state(PyObject*) { return PyTuple_New(0); }
bool no_members(PyObject*, PyObject*) { return true; }
vorn::pickle_spec convert_pickle{"__unpickle_Convert", 0xd41d8cd, "", 0, no_state, no_members};

PyMethodDef convert_methods[] = {
    VORN_PICKLING_METHODS(convert_pickle),
    {nullptr, nullptr, 0, nullptr},
};

int exec(PyObject* m) {
    if (conversions::add(m) < 0) return -1;

    if (vorn::define_class(m, Convert_Type,
                           {.name = VORN_IMPORT_PATH ".Convert",
                            .size = sizeof(PyObject),
                            .doc = "Class of static methods for doing common kelvaras conversion",
                            .new_ = convert_new,
                            .methods = convert_methods,
                            .text_signature = vorn::any_arguments}) < 0)
        return -1;

    if (!(Vector3_Type = vexlib::import_vector_classes())) return -1;
    if (!(vector_table = static_cast<Vector3_table*>(vorn::fetch_table(Vector3_Type)))) return -1;
    if (!(magnitude_name = PyUnicode_InternFromString("magnitude"))) return -1;
    own_magnitude = PyDict_GetItemWithError(Vector3_Type->tp_dict, magnitude_name);
    if (!own_magnitude || !PyObject_TypeCheck(own_magnitude, &PyMethodDescr_Type)) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_TypeError, "vexlib.vector3.Vector3 has no method magnitude");
        return -1;
    }
    own_magnitude_entry = reinterpret_cast<PyMethodDescrObject*>(own_magnitude)->d_method->ml_meth;
    Matrix4_Type = vorn::import_class<Matrix4>(matrix_table);
    LLH_Type = vorn::import_class<LLH>(llh_table);
    if (!Matrix4_Type || !LLH_Type) return -1;
    rotation_z = PyObject_GetAttrString(obj(Matrix4_Type), "create_rotation_z");
    rotation_y = PyObject_GetAttrString(obj(Matrix4_Type), "create_rotation_y");
    if (!rotation_z || !rotation_y) return -1;

    if (conversions::alias(m, &Convert_Type) < 0) return -1;
    return vorn::enable_pickling<convert_pickle>(m, &Convert_Type);
}

}  // namespace

VORN_MODULE(convert, exec, false)
