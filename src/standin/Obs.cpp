// Stand-in for Obs.dll, the observation library: keeps observations in memory
// by key, adds them from fields or cards, reads, updates and removes them,
// lists their keys in the documented sort orders, loads and saves files of
// cards (as a whole or by group id) and converts observation-type codes.
// State lives only while the library is loaded.
//
// Keys: the decimal layout DDDddddddSSSSSSSEEE: DDD the day of year, dddddd
// the fraction of the day truncated to six digits, SSSSSSS the satellite
// number, EEE the sensor number. Satellites 0..9999999, sensors 0..999, times
// from 1950 on; an observation whose key is already loaded is refused.
//
// Cards, our own fixed-width forms. Every value is written so that it reads
// back exactly: a char as its byte, an int as %10d, a double as %24.16e, each
// after one blank. Column 1-2 name the form.
//   B3, one line:  "B3" secClass satNum senNum obsTime elOrDec azOrRA range
//                  rangeRate elRate azRate rangeAccel obsType trackInd ASTAT
//                  siteTag spadocTag posX posY posZ           (347 columns)
//   TTY, two lines: "T1" secClass satNum senNum obsTime elOrDec azOrRA range
//                  rangeRate elRate azRate rangeAccel obsType  (228 columns)
//                  "T2" posX posY posZ                          (77 columns)
//   Line 2 is written for the types that carry a position (7, 8, 9, M, O)
//   and left blank for the others; on input it is optional.
// Files hold one card a line (a TTY card on two); blank lines and lines that
// begin with '*' or '#' are skipped; a line holds at most 1023 characters
// and no NUL byte. A file loads whole or not at all.
// ObsSaveFile writes B3 cards in key order; saveMode 0 creates the file, 1
// appends; saveForm must be 0.
//
// Field numbers of ObsGetField/ObsSetField: 1 security class, 2 satellite,
// 3 sensor, 4 time, 5 elevation, 6 declination, 7 azimuth, 8 right ascension
// (5/6 and 7/8 share a value), 9 range, 10 range rate, 11 elevation rate,
// 12 azimuth rate, 13 range acceleration, 14 type, 15 track indicator,
// 16 ASTAT, 17 site tag, 18 tag number, 19-21 position, 22-24 velocity.
// Fields 2 to 4 make the key and cannot be set.
//
// Type codes (ObsTypeCToI/ObsTypeIToC): '0'..'9' are 0..9, 'M' 18, 'O' 19.
//
// Errors are reported through DllMain's last error message: a status of 1 (or
// -1 where the documentation says so), a key of -1 for a refused addition.
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call;
//   Standin_WritesAfterFailure(): what the last save was given to write
//     after its first failed write (files.hpp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "standin/cards.hpp"
#include "standin/files.hpp"

namespace {

struct ob {
    char sec = 'U';
    int32_t sat = 0, sen = 0;
    double time = 0, el = 0, az = 0, rng = 0, rr = 0, elr = 0, azr = 0, racc = 0;
    char type = '0';
    int32_t trk = 0, astat = 0, site = 0, spadoc = 0;
    double pos[3] = {}, vel[3] = {}, ext[128] = {};
    bool grouped = false;
    int32_t gid = 0;
    uint64_t seq = 0;  // order of arrival, for sort order 8
};

// By key; an observation lives apart from its small tree node, so that
// finding a key touches nodes only.
std::map<int64_t, std::unique_ptr<ob>> loaded;
uint64_t next_seq = 0;
int32_t tty_year = 0;

int32_t fail(const char* fmt, long long a = 0) {
    char msg[128];
    std::snprintf(msg, sizeof msg, fmt, a);
    Standin_SetLastErrMsg(msg);
    return 1;
}

// ---- keys ---------------------------------------------------------------

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Why (satellite, sensor, time) has no key, into `why`; false when it has one.
bool no_key(int32_t sat, int32_t sen, double ds50, char (&why)[64]) {
    if (sat < 0 || sat > 9999999)
        std::snprintf(why, sizeof why, "satellite number %d out of range", sat);
    else if (sen < 0 || sen > 999)
        std::snprintf(why, sizeof why, "sensor number %d out of range", sen);
    else if (!(ds50 >= 1.0 && ds50 < 3.0e6))
        std::snprintf(why, sizeof why, "observation time out of range");
    else
        return false;
    return true;
}

// The key of (satellite, sensor, time), which must have one.
int64_t key_of(int32_t sat, int32_t sen, double ds50) {
    double days = ds50 - 1.0;
    int64_t n = static_cast<int64_t>(std::floor(days));
    double frac = days - static_cast<double>(n);
    int year = 1950;
    for (int len; n >= (len = leap(year) ? 366 : 365); ++year) n -= len;
    int64_t doy = n + 1;
    int64_t f6 = std::min<int64_t>(static_cast<int64_t>(frac * 1e6), 999999);
    return doy * 10000000000000000LL + f6 * 10000000000LL + int64_t{sat} * 1000 + sen;
}

// The key of (satellite, sensor, time), or -1 with the last error set.
int64_t make_key(int32_t sat, int32_t sen, double ds50) {
    char why[64];
    if (no_key(sat, sen, ds50, why)) return standin::report("Obs", why), -1;
    return key_of(sat, sen, ds50);
}

// ---- the card columns ---------------------------------------------------

using standin::col;
using standin::column;
#define COL(k, member) column{col::k, offsetof(ob, member)}
#define POS(i) column{col::f64, offsetof(ob, pos) + (i) * sizeof(double)}
#define VEL(i) column{col::f64, offsetof(ob, vel) + (i) * sizeof(double)}

constexpr column b3_columns[] = {
    COL(chr, sec), COL(i32, sat), COL(i32, sen), COL(f64, time), COL(f64, el), COL(f64, az),
    COL(f64, rng), COL(f64, rr), COL(f64, elr), COL(f64, azr), COL(f64, racc), COL(chr, type),
    COL(i32, trk), COL(i32, astat), COL(i32, site), COL(i32, spadoc), POS(0), POS(1), POS(2)};
constexpr column tty1_columns[] = {
    COL(chr, sec), COL(i32, sat), COL(i32, sen), COL(f64, time), COL(f64, el), COL(f64, az),
    COL(f64, rng), COL(f64, rr), COL(f64, elr), COL(f64, azr), COL(f64, racc), COL(chr, type)};
constexpr column tty2_columns[] = {POS(0), POS(1), POS(2)};

using standin::read_card;
using standin::write_card;
template <class T> T& at(ob& o, const column& c) { return standin::column_value<T>(&o, c); }

bool has_position(char type) { return std::strchr("789MO", type) && type; }

// A card (B3, or TTY line 1 with an optional line 2 after a newline) as an
// observation; false with the last error set when it is not one.
bool parse_card(const std::string& card, ob& o) {
    if (card.rfind("OBSFIL=", 0) == 0) return fail("Obs: a file name line is not a card"), false;
    if (card.rfind("B3", 0) == 0) {
        if (read_card(card, o, b3_columns)) return true;
    } else if (card.rfind("T1", 0) == 0) {
        size_t nl = card.find('\n');
        std::string line1 = card.substr(0, nl), line2 = nl == std::string::npos ? "" : card.substr(nl + 1);
        bool blank2 = line2.find_first_not_of(" \r\n") == std::string::npos;
        if (read_card(line1, o, tty1_columns) &&
            (blank2 || (line2.rfind("T2", 0) == 0 && read_card(line2, o, tty2_columns))))
            return true;
    }
    return fail("Obs: not a card of a known form"), false;
}

std::string bounded(const char* text, size_t n = 512) {
    return text ? std::string(text, strnlen(text, n)) : std::string();
}

int64_t add(ob o) {
    int64_t key = make_key(o.sat, o.sen, o.time);
    if (key < 0) return -1;
    if (loaded.count(key)) return fail("Obs: observation %lld is already loaded", key), -1;
    o.seq = next_seq++;
    loaded.emplace(key, std::make_unique<ob>(o));
    return key;
}

ob* find(int64_t key) {
    auto it = loaded.find(key);
    if (it == loaded.end()) {
        fail("Obs: no observation loaded under key %lld", key);
        return nullptr;
    }
    return it->second.get();
}

void copy3(double* to, const double* from) {
    for (int i = 0; i < 3; ++i) to[i] = from ? from[i] : 0.0;
}

// ---- files --------------------------------------------------------------

constexpr size_t max_line = 1023;

bool skipped(const std::string& line) {
    return line.find_first_not_of(' ') == std::string::npos || line[0] == '*' || line[0] == '#';
}

// All or nothing: the file is read and checked whole before anything is
// loaded. Its keys are checked in key order (a key read twice sits next to
// its first reading) and go into the tree in key order, so that neither costs
// a search down the tree for each observation.
int32_t load_file(const char* name, bool grouped, int32_t gid) {
    standin::line_reader in(name, max_line);
    struct card_read {
        int64_t key;
        std::unique_ptr<ob> o;
        long long line;  // where it begins
    };
    std::vector<card_read> read;  // in file order
    std::string line, card;
    bool more = in.next(line);
    while (more) {
        const long long number = in.line_number();
        if (skipped(line)) {
            more = in.next(line);
            continue;
        }
        card.swap(line);
        more = in.next(line);
        if (card.starts_with("T1") && more && line.starts_with("T2")) {
            (card += '\n') += line;
            more = in.next(line);
        }
        auto o = std::make_unique<ob>();
        if (!parse_card(card, *o)) return in.line_error("Obs", number, " is not a card");
        // The first key out of range, as read, is the one reported.
        char why[64];
        if (no_key(o->sat, o->sen, o->time, why)) return in.line_error("Obs", number, "", why);
        o->grouped = grouped;
        o->gid = gid;
        o->seq = next_seq + read.size();
        const int64_t key = key_of(o->sat, o->sen, o->time);
        read.push_back({key, std::move(o), number});
    }
    if (in.failed()) return in.report("Obs");
    std::stable_sort(read.begin(), read.end(),
                     [](const auto& a, const auto& b) { return a.key < b.key; });
    // The first observation of the file, as read, whose key is taken.
    const card_read* taken = nullptr;
    for (size_t i = 0; i < read.size(); ++i)
        if (((i > 0 && read[i - 1].key == read[i].key) || loaded.count(read[i].key)) &&
            (!taken || read[i].line < taken->line))
            taken = &read[i];
    if (taken) {
        char why[64];
        std::snprintf(why, sizeof why, "observation %lld is loaded twice",
                      static_cast<long long>(taken->key));
        return in.line_error("Obs", taken->line, "", why);
    }
    std::map<int64_t, std::unique_ptr<ob>> fresh;
    for (auto& r : read) fresh.emplace_hint(fresh.end(), r.key, std::move(r.o));
    loaded.merge(fresh);
    next_seq += read.size();
    return 0;
}

int32_t save_file(const char* name, bool by_group, int32_t gid, int32_t mode, int32_t form) {
    if (form != 0) return fail("Obs: save form %lld is not implemented", form);
    if (mode != 0 && mode != 1) return fail("Obs: save mode %lld is not 0 or 1", mode);
    standin::file_saver out("Obs", name, mode == 1);
    for (auto it = loaded.begin(); it != loaded.end() && out.ok(); ++it) {
        const auto& o = it->second;
        if (by_group && !(o->grouped && o->gid == gid)) continue;
        out.write(write_card("B3", *o, b3_columns) += '\n');
    }
    return out.finish();
}

// ---- listing ------------------------------------------------------------

// Sort criteria of orders 1 to 7: t time, s sensor, y type, e elevation, n satellite.
constexpr const char* order_fields[] = {"tsye", "te", "tsyen", "snte", "ste", "snyte", "ntsye"};

int cmp_field(const ob& a, const ob& b, char f) {
    auto c = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    switch (f) {
        case 't': return c(a.time, b.time);
        case 's': return c(a.sen, b.sen);
        case 'y': return c(static_cast<unsigned char>(a.type), static_cast<unsigned char>(b.type));
        case 'e': return c(a.el, b.el);
        default: return c(a.sat, b.sat);
    }
}

void list(bool by_group, int32_t gid, int32_t order, int64_t* out) {
    std::vector<std::pair<int64_t, const ob*>> v;
    for (auto& [key, o] : loaded)
        if (!by_group || (o->grouped && o->gid == gid)) v.emplace_back(key, o.get());
    const int64_t mag = order < 0 ? -int64_t{order} : order;
    if (mag >= 1 && mag <= 7) {
        const char* fields = order_fields[mag - 1];
        std::stable_sort(v.begin(), v.end(), [&](auto& x, auto& y) {
            for (const char* f = fields; *f; ++f)
                if (int c = cmp_field(*x.second, *y.second, *f)) return order > 0 ? c > 0 : c < 0;
            return false;
        });
    } else if (mag == 8) {
        std::sort(v.begin(), v.end(), [&](auto& x, auto& y) {
            return order > 0 ? x.second->seq > y.second->seq : x.second->seq < y.second->seq;
        });
    }  // 9 and any other code: key order, as held
    if (out)
        for (size_t i = 0; i < v.size(); ++i) out[i] = v[i].first;
}

// ---- single fields as text ----------------------------------------------

// The column of field number xf, or null.
const column* field_of(int32_t xf) {
    static const column by_number[] = {
        COL(chr, sec), COL(i32, sat), COL(i32, sen), COL(f64, time), COL(f64, el), COL(f64, el),
        COL(f64, az), COL(f64, az), COL(f64, rng), COL(f64, rr), COL(f64, elr), COL(f64, azr),
        COL(f64, racc), COL(chr, type), COL(i32, trk), COL(i32, astat), COL(i32, site),
        COL(i32, spadoc), POS(0), POS(1), POS(2), VEL(0), VEL(1), VEL(2)};
    return xf >= 1 && xf <= 24 ? &by_number[xf - 1] : nullptr;
}

}  // namespace

// ---- exports ------------------------------------------------------------

STANDIN_INIT_AND_INFO(Obs)

STANDIN_EXPORT void ObsSetTTYYear(int32_t ttyYear) {
    STANDIN_RECORD(ttyYear);
    tty_year = ttyYear;  // TTY cards of this library carry the full time
}

STANDIN_EXPORT int32_t ObsLoadFile(const char* obsFile) try {
    STANDIN_RECORD(obsFile);
    return load_file(obsFile, false, 0);
} STANDIN_CATCH("Obs", 1)

STANDIN_EXPORT int32_t ObsSaveFile(const char* obsFile, int32_t saveMode, int32_t saveForm) try {
    STANDIN_RECORD(obsFile, saveMode, saveForm);
    return save_file(obsFile, false, 0, saveMode, saveForm);
} STANDIN_CATCH("Obs", 1)

STANDIN_EXPORT int32_t ObsRemove(int64_t obsKey) {
    STANDIN_RECORD(obsKey);
    if (!find(obsKey)) return 1;
    loaded.erase(obsKey);
    return 0;
}

STANDIN_EXPORT int32_t ObsRemoveAll() {
    STANDIN_RECORD();
    loaded.clear();
    return 0;
}

STANDIN_EXPORT int32_t ObsGetCount() {
    STANDIN_RECORD();
    return static_cast<int32_t>(loaded.size());
}

STANDIN_EXPORT void ObsGetLoaded(int32_t order, int64_t* obsKeys) try {
    STANDIN_RECORD(order, obsKeys);
    list(false, 0, order, obsKeys);
} STANDIN_CATCH("Obs")

STANDIN_EXPORT int32_t ObsLoadCard(const char* card) try {
    STANDIN_RECORD(card);
    ob o;
    if (!parse_card(bounded(card), o)) return 1;
    return add(o) > 0 ? 0 : 1;
} STANDIN_CATCH("Obs", 1)

STANDIN_EXPORT int64_t ObsAddFrB3Card(const char* b3ObsCard) try {
    STANDIN_RECORD(b3ObsCard);
    std::string card = bounded(b3ObsCard);
    ob o;
    if (card.rfind("B3", 0) != 0 || !read_card(card, o, b3_columns))
        return fail("Obs: not a B3 card"), -1;
    return add(o);
} STANDIN_CATCH("Obs", -1)

STANDIN_EXPORT int64_t ObsAddFrFields(char secClass, int32_t satNum, int32_t senNum,
                                      double obsTimeDs50UTC, double elOrDec, double azOrRA,
                                      double range, double rangeRate, double elRate, double azRate,
                                      double rangeAccel, char obsType, int32_t trackInd,
                                      int32_t ASTAT, int32_t siteTag, int32_t spadocTag,
                                      const double* pos, const double* vel, const double* extArr) try {
    STANDIN_RECORD(secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range, rangeRate,
                   elRate, azRate, rangeAccel, obsType, trackInd, ASTAT, siteTag, spadocTag, pos,
                   vel, extArr);
    ob o;
    o.sec = secClass, o.sat = satNum, o.sen = senNum, o.time = obsTimeDs50UTC;
    o.el = elOrDec, o.az = azOrRA, o.rng = range, o.rr = rangeRate, o.elr = elRate;
    o.azr = azRate, o.racc = rangeAccel, o.type = obsType, o.trk = trackInd, o.astat = ASTAT;
    o.site = siteTag, o.spadoc = spadocTag;
    copy3(o.pos, pos);
    copy3(o.vel, vel);
    for (int i = 0; i < 128; ++i) o.ext[i] = extArr ? extArr[i] : 0.0;
    return add(o);
} STANDIN_CATCH("Obs", -1)

STANDIN_EXPORT int32_t ObsGetAllFields(int64_t obsKey, char* secClass, int32_t* satNum,
                                       int32_t* senNum, double* obsTimeDs50UTC, double* elOrDec,
                                       double* azOrRA, double* range, double* rangeRate,
                                       double* elRate, double* azRate, double* rangeAccel,
                                       char* obsType, int32_t* trackInd, int32_t* ASTAT,
                                       int32_t* siteTag, int32_t* spadocTag, double* pos,
                                       double* vel, double* extArr) {
    STANDIN_RECORD(obsKey, secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range,
                   rangeRate, elRate, azRate, rangeAccel, obsType, trackInd, ASTAT, siteTag,
                   spadocTag, pos, vel, extArr);
    const ob* o = find(obsKey);
    if (!o) return 1;
    *secClass = o->sec, *satNum = o->sat, *senNum = o->sen, *obsTimeDs50UTC = o->time;
    *elOrDec = o->el, *azOrRA = o->az, *range = o->rng, *rangeRate = o->rr, *elRate = o->elr;
    *azRate = o->azr, *rangeAccel = o->racc, *obsType = o->type, *trackInd = o->trk;
    *ASTAT = o->astat, *siteTag = o->site, *spadocTag = o->spadoc;
    if (pos) copy3(pos, o->pos);
    if (vel) copy3(vel, o->vel);
    if (extArr) std::memcpy(extArr, o->ext, sizeof o->ext);
    return 0;
}

STANDIN_EXPORT int32_t ObsUpdateFrFields(int64_t obsKey, char secClass, double elOrDec,
                                         double azOrRA, double range, double rangeRate,
                                         double elRate, double azRate, double rangeAccel,
                                         char obsType, int32_t trackInd, int32_t ASTAT,
                                         int32_t siteTag, int32_t spadocTag, const double* pos,
                                         const double* vel, const double* extArr) {
    STANDIN_RECORD(obsKey, secClass, elOrDec, azOrRA, range, rangeRate, elRate, azRate,
                   rangeAccel, obsType, trackInd, ASTAT, siteTag, spadocTag, pos, vel, extArr);
    ob* o = find(obsKey);
    if (!o) return 1;
    o->sec = secClass, o->el = elOrDec, o->az = azOrRA, o->rng = range, o->rr = rangeRate;
    o->elr = elRate, o->azr = azRate, o->racc = rangeAccel, o->type = obsType;
    o->trk = trackInd, o->astat = ASTAT, o->site = siteTag, o->spadoc = spadocTag;
    copy3(o->pos, pos);
    copy3(o->vel, vel);
    for (int i = 0; i < 128; ++i) o->ext[i] = extArr ? extArr[i] : 0.0;
    return 0;
}

STANDIN_EXPORT int32_t ObsGetField(int64_t obsKey, int32_t xf_Obs, vorn::chars<512> valueStr) {
    STANDIN_RECORD(obsKey, xf_Obs, valueStr);
    standin::put_text(valueStr, "");
    ob* o = find(obsKey);
    if (!o) return 1;
    const column* f = field_of(xf_Obs);
    if (!f) return fail("Obs: no field number %lld", xf_Obs);
    const column& c = *f;
    char buf[64];
    if (c.kind == col::chr) std::snprintf(buf, sizeof buf, "%c", at<char>(*o, c));
    else if (c.kind == col::i32) std::snprintf(buf, sizeof buf, "%d", at<int32_t>(*o, c));
    else std::snprintf(buf, sizeof buf, "%.17g", at<double>(*o, c));
    standin::put_text(valueStr, buf);
    return 0;
}

STANDIN_EXPORT int32_t ObsSetField(int64_t obsKey, int32_t xf_Obs, const char* valueStr) try {
    STANDIN_RECORD(obsKey, xf_Obs, valueStr);
    ob* o = find(obsKey);
    if (!o) return 1;
    const column* f = field_of(xf_Obs);
    if (!f) return fail("Obs: no field number %lld", xf_Obs);
    const column& c = *f;
    if (xf_Obs >= 2 && xf_Obs <= 4) return fail("Obs: field %lld is part of the key", xf_Obs);
    std::string text = bounded(valueStr);
    size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    text = b == std::string::npos ? "" : text.substr(b, e - b + 1);
    if (c.kind == col::chr) {
        if (text.size() != 1) return fail("Obs: field %lld takes one character", xf_Obs);
        at<char>(*o, c) = text[0];
        return 0;
    }
    char* end = nullptr;
    if (c.kind == col::i32) {
        long v = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end || v < INT32_MIN || v > INT32_MAX)
            return fail("Obs: field %lld takes an integer", xf_Obs);
        at<int32_t>(*o, c) = static_cast<int32_t>(v);
    } else {
        double v = std::strtod(text.c_str(), &end);
        if (text.empty() || *end) return fail("Obs: field %lld takes a number", xf_Obs);
        at<double>(*o, c) = v;
    }
    return 0;
} STANDIN_CATCH("Obs", 1)

STANDIN_EXPORT int32_t ObsGetB3Card(int64_t obsKey, vorn::chars<512> b3ObsCard) try {
    STANDIN_RECORD(obsKey, b3ObsCard);
    standin::put_text(b3ObsCard, "");
    const ob* o = find(obsKey);
    if (!o) return 1;
    standin::put_text(b3ObsCard, write_card("B3", *o, b3_columns).c_str());
    return 0;
} STANDIN_CATCH("Obs", 1)

STANDIN_EXPORT int32_t ObsGetTTYCard(int64_t obsKey, vorn::chars<512> ttyObsCard1, vorn::chars<512> ttyObsCard2) try {
    STANDIN_RECORD(obsKey, ttyObsCard1, ttyObsCard2);
    standin::put_text(ttyObsCard1, "");
    standin::put_text(ttyObsCard2, "");
    const ob* o = find(obsKey);
    if (!o) return 1;
    standin::put_text(ttyObsCard1, write_card("T1", *o, tty1_columns).c_str());
    if (has_position(o->type))
        standin::put_text(ttyObsCard2, write_card("T2", *o, tty2_columns).c_str());
    return 0;
} STANDIN_CATCH("Obs", 1)

STANDIN_EXPORT void ObsFieldsToB3Card(char secClass, int32_t satNum, int32_t senNum,
                                      double obsTimeDs50UTC, double elOrDec, double azOrRA,
                                      double range, double rangeRate, double elRate, double azRate,
                                      double rangeAccel, char obsType, int32_t trackInd,
                                      int32_t ASTAT, int32_t siteTag, int32_t spadocTag,
                                      const double* pos, vorn::chars<512> b3ObsCard) try {
    STANDIN_RECORD(secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range, rangeRate,
                   elRate, azRate, rangeAccel, obsType, trackInd, ASTAT, siteTag, spadocTag, pos,
                   b3ObsCard);
    ob o;
    o.sec = secClass, o.sat = satNum, o.sen = senNum, o.time = obsTimeDs50UTC;
    o.el = elOrDec, o.az = azOrRA, o.rng = range, o.rr = rangeRate, o.elr = elRate;
    o.azr = azRate, o.racc = rangeAccel, o.type = obsType, o.trk = trackInd, o.astat = ASTAT;
    o.site = siteTag, o.spadoc = spadocTag;
    copy3(o.pos, pos);
    standin::put_text(b3ObsCard, write_card("B3", o, b3_columns).c_str());
} STANDIN_CATCH("Obs")

STANDIN_EXPORT void ObsFieldsToTTYCard(char secClass, int32_t satNum, int32_t senNum,
                                       double obsTimeDs50UTC, double elOrDec, double azOrRA,
                                       double range, double rangeRate, double elRate,
                                       double azRate, double rangeAccel, char obsType,
                                       const double* pos, vorn::chars<512> ttyObsCard1, vorn::chars<512> ttyObsCard2) try {
    STANDIN_RECORD(secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range, rangeRate,
                   elRate, azRate, rangeAccel, obsType, pos, ttyObsCard1, ttyObsCard2);
    ob o;
    o.sec = secClass, o.sat = satNum, o.sen = senNum, o.time = obsTimeDs50UTC;
    o.el = elOrDec, o.az = azOrRA, o.rng = range, o.rr = rangeRate, o.elr = elRate;
    o.azr = azRate, o.racc = rangeAccel, o.type = obsType;
    copy3(o.pos, pos);
    standin::put_text(ttyObsCard1, write_card("T1", o, tty1_columns).c_str());
    standin::put_text(ttyObsCard2,
                      has_position(obsType) ? write_card("T2", o, tty2_columns).c_str() : "");
} STANDIN_CATCH("Obs")

STANDIN_EXPORT int64_t ObsFieldsToObsKey(int32_t satNum, int32_t senNum, double obsTimeDs50UTC) {
    STANDIN_RECORD(satNum, senNum, obsTimeDs50UTC);
    return make_key(satNum, senNum, obsTimeDs50UTC);
}

STANDIN_EXPORT int32_t ObsB3Parse(const char* b3ObsCard, char* secClass, int32_t* satNum,
                                  int32_t* senNum, double* obsTimeDs50UTC, double* elOrDec,
                                  double* azOrRA, double* range, double* rangeRate, double* elRate,
                                  double* azRate, double* rangeAccel, char* obsType,
                                  int32_t* trackInd, int32_t* ASTAT, int32_t* siteTag,
                                  int32_t* spadocTag, double* pos) try {
    STANDIN_RECORD(b3ObsCard, secClass, satNum, senNum, obsTimeDs50UTC, elOrDec, azOrRA, range,
                   rangeRate, elRate, azRate, rangeAccel, obsType, trackInd, ASTAT, siteTag,
                   spadocTag, pos);
    std::string card = bounded(b3ObsCard);
    ob o;
    if (card.rfind("B3", 0) != 0 || !read_card(card, o, b3_columns)) {
        fail("Obs: not a B3 card");
        return -1;
    }
    *secClass = o.sec, *satNum = o.sat, *senNum = o.sen, *obsTimeDs50UTC = o.time;
    *elOrDec = o.el, *azOrRA = o.az, *range = o.rng, *rangeRate = o.rr, *elRate = o.elr;
    *azRate = o.azr, *rangeAccel = o.racc, *obsType = o.type, *trackInd = o.trk;
    *ASTAT = o.astat, *siteTag = o.site, *spadocTag = o.spadoc;
    if (pos) copy3(pos, o.pos);
    return 0;
} STANDIN_CATCH("Obs", -1)

STANDIN_EXPORT int32_t ObsLoadFileGID(const char* obsFile, int32_t gid) try {
    STANDIN_RECORD(obsFile, gid);
    return load_file(obsFile, true, gid);
} STANDIN_CATCH("Obs", 1)

STANDIN_EXPORT int32_t ObsSaveFileGID(const char* obsFile, int32_t gid, int32_t saveMode,
                                      int32_t saveForm) try {
    STANDIN_RECORD(obsFile, gid, saveMode, saveForm);
    return save_file(obsFile, true, gid, saveMode, saveForm);
} STANDIN_CATCH("Obs", 1)

STANDIN_EXPORT int32_t ObsRemoveGID(int32_t gid) {
    STANDIN_RECORD(gid);
    std::erase_if(loaded, [&](auto& kv) { return kv.second->grouped && kv.second->gid == gid; });
    return 0;
}

STANDIN_EXPORT int32_t ObsGetCountGID(int32_t gid) {
    STANDIN_RECORD(gid);
    return static_cast<int32_t>(std::count_if(loaded.begin(), loaded.end(), [&](auto& kv) {
        return kv.second->grouped && kv.second->gid == gid;
    }));
}

STANDIN_EXPORT void ObsGetLoadedGID(int32_t gid, int32_t order, int64_t* obsKeys) try {
    STANDIN_RECORD(gid, order, obsKeys);
    list(true, gid, order, obsKeys);
} STANDIN_CATCH("Obs")

STANDIN_EXPORT int32_t ObsTypeCToI(char obsTypeChar) {
    STANDIN_RECORD(obsTypeChar);
    if (obsTypeChar >= '0' && obsTypeChar <= '9') return obsTypeChar - '0';
    if (obsTypeChar == 'M') return 18;
    if (obsTypeChar == 'O') return 19;
    fail("Obs: no observation type of character code %lld", static_cast<unsigned char>(obsTypeChar));
    return -1;
}

STANDIN_EXPORT char ObsTypeIToC(int32_t obsTypeInt) {
    STANDIN_RECORD(obsTypeInt);
    if (obsTypeInt >= 0 && obsTypeInt <= 9) return static_cast<char>('0' + obsTypeInt);
    if (obsTypeInt == 18) return 'M';
    if (obsTypeInt == 19) return 'O';
    fail("Obs: no observation type %lld", obsTypeInt);
    return ' ';
}

#include "vorn/wrappers/exports/Obs.def"
VORN_EXPORTS_Obs(STANDIN_CHECK_EXPORT, _)
