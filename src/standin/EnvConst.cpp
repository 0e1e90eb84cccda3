// Stand-in for EnvConst.dll, the environment-constant library: holds the
// earth-constant (GEO) model and the fundamental-catalogue (FK) model in
// force, saves both to a settings file and reads them back, and gives the
// constants of each. State lives only while the library is loaded.
//
// GEO models, by index and six-byte name: 72 "WGS-72" (the default),
// 84 "WGS-84", 96 "EGM-96". FK models: 4 (FK4), 5 (FK5, the default).
//
// EnvGetGeoConst(xf_GeoCon), constants of the GEO model in force:
//   1 equatorial radius (km)          5 J4
//   2 flattening                      6 gravitational parameter (km^3/s^2)
//   3 J2                              7 earth rotation rate (rad/s)
//   4 J3
// EnvGetFkConst(xf_FkCon), constants of the FK model in force:
//   1 C1, earth rotation rate relative to the equinox (rad/day)
//   2 C1DOT, its rate of change (rad/day^2; FK4 has no such term)
//   3 THGR70, Greenwich angle at 1970 January 0.0 UT (1969-12-31 00:00 UT,
//     days since 1950 = 7305.0), rad
// Any other index gives 0.0 and sets the last error.
//
// EnvGetFkPtr() returns an opaque handle above 2^32 whose low byte is the FK
// model in force; nothing ever dereferences it.
//
// Settings file (EnvSaveFile saveForm 0; saveMode 0 creates, 1 appends):
//   * EnvConst settings
//   GEOCONST = 72
//   FKCONST = 5
// EnvLoadFile reads such lines (later lines win, '*' starts a comment; at
// most 255 characters, no NUL byte) and changes nothing unless the whole file
// is valid.
//
// Errors are reported through DllMain's last error message.
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call;
//   Standin_WritesAfterFailure(): what the last save was given to write
//     after its first failed write (files.hpp).
#include <cstdio>
#include <cstring>
#include <string>
#include "standin/fk_catalogue.hpp"
#include "standin/files.hpp"

namespace {

struct geo_model {
    int32_t index;
    const char* name;  // exactly six characters
    double constants[7];
};

// Published defining values of each model.
constexpr geo_model geo_models[] = {
    {72, "WGS-72", {6378.135, 1.0 / 298.26, 1.082616e-3, -2.53881e-6, -1.65597e-6, 398600.8,
                    7.292115147e-5}},
    {84, "WGS-84", {6378.137, 1.0 / 298.257223563, 1.08262998905e-3, -2.53215306e-6,
                    -1.61098761e-6, 398600.4418, 7.292115e-5}},
    {96, "EGM-96", {6378.1363, 1.0 / 298.257223563, 1.082626683553151e-3, -2.532656485270e-6,
                    -1.619621591367e-6, 398600.4415, 7.292115e-5}},
};

using fk_model = standin::fk::model;
constexpr auto find_fk = &standin::fk::find;

const geo_model* geo = &geo_models[0];
const fk_model* fk = find_fk(5);

const geo_model* find_geo(int32_t index) {
    for (auto& m : geo_models)
        if (m.index == index) return &m;
    return nullptr;
}

int32_t fail(const char* msg) {
    Standin_SetLastErrMsg(msg);
    return 1;
}

constexpr size_t max_line = 255;  // of a settings file

}  // namespace

STANDIN_INIT_AND_INFO(EnvConst, Env)

STANDIN_EXPORT int32_t EnvLoadFile(const char* envFile) try {
    STANDIN_RECORD(envFile);
    standin::line_reader in(envFile, max_line);
    const geo_model* new_geo = geo;
    const fk_model* new_fk = fk;
    bool any = false, bad = false;
    std::string line;
    while (!bad && in.next(line)) {
        char key[16];
        int32_t value;
        char extra;
        if (line[std::strspn(line.c_str(), " \t\r\n")] == '\0' || line[0] == '*') continue;
        if (std::sscanf(line.c_str(), " %15[A-Z] = %d %c", key, &value, &extra) != 2) {
            bad = true;
        } else if (std::strcmp(key, "GEOCONST") == 0) {
            bad = !(new_geo = find_geo(value));
        } else if (std::strcmp(key, "FKCONST") == 0) {
            bad = !(new_fk = find_fk(value));
        } else {
            bad = true;
        }
        any = true;
    }
    if (in.failed()) return in.report(__func__);
    if (bad || !any) return in.error(__func__, " is not a valid settings file");
    geo = new_geo;
    fk = new_fk;
    return 0;
} STANDIN_CATCH(__func__, 1)

STANDIN_EXPORT int32_t EnvSaveFile(const char* envConstFile, int32_t saveMode,
                                   int32_t saveForm) try {
    STANDIN_RECORD(envConstFile, saveMode, saveForm);
    if (saveForm != 0) return fail("EnvSaveFile: only saveForm 0 (text) is supported");
    if (saveMode != 0 && saveMode != 1) return fail("EnvSaveFile: saveMode must be 0 or 1");
    standin::file_saver out(__func__, envConstFile, saveMode == 1);
    out.print("* EnvConst settings\nGEOCONST = %d\nFKCONST = %d\n", geo->index, fk->index);
    return out.finish();
} STANDIN_CATCH(__func__, 1)

STANDIN_EXPORT int32_t EnvGetFkIdx() {
    STANDIN_RECORD();
    return fk->index;
}

STANDIN_EXPORT void EnvSetFkIdx(int32_t xf_FkMod) {
    STANDIN_RECORD(xf_FkMod);
    if (const fk_model* m = find_fk(xf_FkMod))
        fk = m;
    else
        fail("EnvSetFkIdx: unknown FK model");
}

STANDIN_EXPORT int32_t EnvGetGeoIdx() {
    STANDIN_RECORD();
    return geo->index;
}

STANDIN_EXPORT void EnvSetGeoIdx(int32_t xf_GeoMod) {
    STANDIN_RECORD(xf_GeoMod);
    if (const geo_model* m = find_geo(xf_GeoMod))
        geo = m;
    else
        fail("EnvSetGeoIdx: unknown GEO model");
}

STANDIN_EXPORT void EnvGetGeoStr(vorn::chars<6> geoStr) {
    STANDIN_RECORD(geoStr);
    std::memcpy(*geoStr, geo->name, sizeof *geoStr);
}

STANDIN_EXPORT void EnvSetGeoStr(const char* geoStr) {
    STANDIN_RECORD(geoStr);
    char name[7];  // the field is six characters wide
    standin::get_text(name, geoStr);
    for (size_t n = std::strlen(name); n > 0 && name[n - 1] == ' '; --n) name[n - 1] = '\0';
    for (auto& m : geo_models) {
        if (std::strcmp(m.name, name) == 0) {
            geo = &m;
            return;
        }
    }
    fail("EnvSetGeoStr: unknown GEO model");
}

STANDIN_EXPORT double EnvGetGeoConst(int32_t xf_GeoCon) {
    STANDIN_RECORD(xf_GeoCon);
    if (xf_GeoCon < 1 || xf_GeoCon > 7) return fail("EnvGetGeoConst: unknown constant"), 0.0;
    return geo->constants[xf_GeoCon - 1];
}

STANDIN_EXPORT double EnvGetFkConst(int32_t xf_FkCon) {
    STANDIN_RECORD(xf_FkCon);
    if (xf_FkCon < 1 || xf_FkCon > 3) return fail("EnvGetFkConst: unknown constant"), 0.0;
    return fk->constants[xf_FkCon - 1];
}

STANDIN_EXPORT int64_t EnvGetFkPtr() {
    STANDIN_RECORD();
    return standin::fk::handle(*fk);
}

#include "vorn/wrappers/exports/EnvConst.def"
VORN_EXPORTS_EnvConst(STANDIN_CHECK_EXPORT, _)
