// Stand-in for Rotas.dll, the observation-association library: holds the
// control parameters, the ASTAT 1 association multipliers and the retag
// observation file name, reads and writes them as cards and files, and gives
// a deterministic association answer and residual fills that depend on the
// keys they are given. It holds no satellites or observations: the answers
// are arithmetic on the keys, not astrodynamics. State lives only while the
// library is loaded.
//
// Control parameters, their field numbers (RotasGetPField/RotasSetPField) and
// defaults:
//    1 rotasMode "TAG" ("TAG", "FTAG" or "ALLEL")   9 ltcFlag 0 (0..2)
//    2 grossBeta 2.0                                10 maxNumAssoc 1
//    3 betaLimit 0.05                               11 debiasFlag 0 (0 or 1)
//    4 deltaTLimit 0.05                             12 diagMode 0
//    5 deltaHLimit 10.0                             13 covPrtFlag 0
//    6 astat2Mult 4                                 14 isTrackMode 0
//    7 prtFlag 3 (1..4)                             15 remRetagObs 0
//    8 retagFlag 0 (0..3)
// The 128 reserved doubles start at 0. The twelve multipliers start at 1.
// A value out of its range is refused (last error set, nothing changed).
//
// Cards (columns as the observation cards: a two-character tag, then each
// value after one blank; the mode in 5 columns, ints %10d, doubles %24.16e):
//   "RP" rotasMode grossBeta betaLimit deltaTLimit deltaHLimit astat2Mult
//        prtFlag retagFlag ltcFlag maxNumAssoc debiasFlag diagMode covPrtFlag
//        isTrackMode remRetagObs                              (the P-card)
//   "AM" the twelve multipliers
//   "RF" the retag observation file name, after one blank
// Files hold such cards one a line ('*' begins a comment line; at most 1023
// characters, no NUL byte) and load whole or not at all. RotasSaveFile writes
// all three (saveMode 0 creates the file, 1 appends; saveForm must be 0).
//
// Association answers, with S(k) = the satellite-number digits of an
// observation key (k / 1000 mod 10^7):
//   RotasHasASTAT(sat, obs): 1 when both keys are above 0 and
//     S(obs) = sat mod 10^7, else 0.
//   RotasComputeObsResiduals: status 1 (last error) unless both keys are
//     above 0; else residual i = d / 1000 + i / 10^6 with d = S(obs) -
//     sat mod 10^7, and the two states are made from the keys' digits.
//   RotasComputeTrackResiduals: status 1 unless the satellite key is above 0,
//     the track start is 0 or more and its length 1 or more; else the three
//     track keys are the first, middle and last of the track, the residuals
//     those of the middle observation, and the card a summary line naming the
//     track (this stand-in has no observation data to build a B3 card from).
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
#include <vector>
#include "standin/cards.hpp"
#include "standin/files.hpp"

namespace {

struct params {
    char mode[6] = "TAG";
    double grossBeta = 2.0, betaLimit = 0.05, deltaTLimit = 0.05, deltaHLimit = 10.0;
    int32_t astat2Mult = 4, prtFlag = 3, retagFlag = 0, ltcFlag = 0, maxNumAssoc = 1;
    int32_t debiasFlag = 0, diagMode = 0, covPrtFlag = 0, isTrackMode = 0, remRetagObs = 0;
};

struct multipliers {
    int32_t m[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

params current;
double ext[128] = {};
multipliers mult;
char retag_file[513] = "";

using standin::col;
using standin::column;
#define PCOL(k, member) column{col::k, offsetof(params, member)}

// The P-card's columns, which are also the fields 1 to 15 by number.
constexpr column p_columns[] = {
    PCOL(text5, mode), PCOL(f64, grossBeta), PCOL(f64, betaLimit), PCOL(f64, deltaTLimit),
    PCOL(f64, deltaHLimit), PCOL(i32, astat2Mult), PCOL(i32, prtFlag), PCOL(i32, retagFlag),
    PCOL(i32, ltcFlag), PCOL(i32, maxNumAssoc), PCOL(i32, debiasFlag), PCOL(i32, diagMode),
    PCOL(i32, covPrtFlag), PCOL(i32, isTrackMode), PCOL(i32, remRetagObs)};

#define MCOL(i) column{col::i32, offsetof(multipliers, m) + (i) * sizeof(int32_t)}
constexpr column m_columns[] = {MCOL(0), MCOL(1), MCOL(2), MCOL(3), MCOL(4),  MCOL(5),
                                MCOL(6), MCOL(7), MCOL(8), MCOL(9), MCOL(10), MCOL(11)};

int32_t fail(const char* fmt, long long a = 0) {
    char msg[128];
    std::snprintf(msg, sizeof msg, fmt, a);
    Standin_SetLastErrMsg(msg);
    return 1;
}

std::string bounded(const char* text, size_t n = 512) {
    return text ? std::string(text, strnlen(text, n)) : std::string();
}

// Parameters that the library would refuse; sets the last error.
bool valid(const params& p) {
    if (std::strcmp(p.mode, "TAG") && std::strcmp(p.mode, "FTAG") && std::strcmp(p.mode, "ALLEL"))
        return fail("Rotas: the mode must be TAG, FTAG or ALLEL"), false;
    if (p.prtFlag < 1 || p.prtFlag > 4) return fail("Rotas: prtFlag %lld is not 1 to 4", p.prtFlag), false;
    if (p.retagFlag < 0 || p.retagFlag > 3)
        return fail("Rotas: retagFlag %lld is not 0 to 3", p.retagFlag), false;
    if (p.ltcFlag < 0 || p.ltcFlag > 2) return fail("Rotas: ltcFlag %lld is not 0 to 2", p.ltcFlag), false;
    if (p.debiasFlag < 0 || p.debiasFlag > 1)
        return fail("Rotas: debiasFlag %lld is not 0 or 1", p.debiasFlag), false;
    return true;
}

// What the state becomes after one card; false (last error set) when the card
// is not one of the three forms.
struct state {
    params p;
    multipliers m;
    std::string retag;
};

bool apply_card(const std::string& card, state& s) {
    if (card.rfind("RP", 0) == 0) {
        params p = s.p;
        if (!standin::read_card(card, p, p_columns)) return fail("Rotas: not a P-card"), false;
        if (!valid(p)) return false;
        s.p = p;
        return true;
    }
    if (card.rfind("AM", 0) == 0) {
        if (!standin::read_card(card, s.m, m_columns)) return fail("Rotas: not a multiplier card"), false;
        return true;
    }
    if (card.rfind("RF ", 0) == 0) {
        s.retag = card.substr(3, 512);
        while (!s.retag.empty() && (s.retag.back() == '\r' || s.retag.back() == '\n')) s.retag.pop_back();
        return true;
    }
    return fail("Rotas: not a card of a known form"), false;
}

state now() { return {current, mult, retag_file}; }

void commit(const state& s) {
    current = s.p;
    mult = s.m;
    standin::get_text(retag_file, s.retag.c_str());
}

constexpr size_t max_line = 1023;  // of a parameter file

// The satellite-number digits of an observation key.
int64_t sat_digits(int64_t obsKey) { return obsKey / 1000 % 10000000; }

void fill_state(double* elts, int64_t key) {
    double a = static_cast<double>(key % 1000), b = static_cast<double>(key / 1000 % 1000);
    const double state[9] = {7000.0 + a, b, 0.0, 0.0, 7.5, 0.0, 0.0, b / 10.0, 621.863 + a};
    std::memcpy(elts, state, sizeof state);
}

void residuals(int64_t satKey, int64_t obsKey, double* res, double* satElts, double* obElts) {
    double d = static_cast<double>(sat_digits(obsKey) - satKey % 10000000);
    for (int i = 0; i < 100; ++i) res[i] = d / 1000.0 + i / 1e6;
    fill_state(satElts, satKey);
    fill_state(obElts, obsKey);
}

}  // namespace

STANDIN_INIT_AND_INFO(Rotas)

STANDIN_EXPORT int32_t RotasLoadFile(const char* rotasInputFile) try {
    STANDIN_RECORD(rotasInputFile);
    standin::line_reader in(rotasInputFile, max_line);
    state s = now();
    std::string line;
    while (in.next(line)) {
        if (line.find_first_not_of(' ') == std::string::npos || line[0] == '*') continue;
        if (!apply_card(line, s)) return in.line_error("Rotas", in.line_number(), " is not a card");
    }
    if (in.failed()) return in.report("Rotas");
    commit(s);
    return 0;
} STANDIN_CATCH("Rotas", 1)

STANDIN_EXPORT int32_t RotasLoadCard(const char* card) try {
    STANDIN_RECORD(card);
    state s = now();
    if (!apply_card(bounded(card), s)) return 1;
    commit(s);
    return 0;
} STANDIN_CATCH("Rotas", 1)

STANDIN_EXPORT int32_t RotasSaveFile(const char* rotasFile, int32_t saveMode, int32_t saveForm) try {
    STANDIN_RECORD(rotasFile, saveMode, saveForm);
    if (saveForm != 0) return fail("Rotas: save form %lld is not implemented", saveForm);
    if (saveMode != 0 && saveMode != 1) return fail("Rotas: save mode %lld is not 0 or 1", saveMode);
    standin::file_saver out("Rotas", rotasFile, saveMode == 1);
    out.print("%s\n%s\n", standin::write_card("RP", current, p_columns).c_str(),
              standin::write_card("AM", mult, m_columns).c_str());
    if (retag_file[0]) out.print("RF %s\n", retag_file);
    return out.finish();
} STANDIN_CATCH("Rotas", 1)

STANDIN_EXPORT void RotasGetPCard(vorn::chars<512> rotasPCard) try {
    STANDIN_RECORD(rotasPCard);
    standin::put_text(rotasPCard, standin::write_card("RP", current, p_columns).c_str());
} STANDIN_CATCH("Rotas")

STANDIN_EXPORT void RotasGetPAll(vorn::chars<5> rotasMode, double* grossBeta, double* betaLimit,
                                 double* deltaTLimit, double* deltaHLimit, int32_t* astat2Mult,
                                 int32_t* prtFlag, int32_t* retagFlag, int32_t* ltcFlag,
                                 int32_t* maxNumAssoc, int32_t* debiasFlag, int32_t* diagMode,
                                 int32_t* covPrtFlag, int32_t* isTrackMode, int32_t* remRetagObs,
                                 double* extArr) {
    STANDIN_RECORD(rotasMode, grossBeta, betaLimit, deltaTLimit, deltaHLimit, astat2Mult, prtFlag,
                   retagFlag, ltcFlag, maxNumAssoc, debiasFlag, diagMode, covPrtFlag, isTrackMode,
                   remRetagObs, extArr);
    const params& p = current;
    standin::put_text(rotasMode, p.mode);
    *grossBeta = p.grossBeta, *betaLimit = p.betaLimit, *deltaTLimit = p.deltaTLimit;
    *deltaHLimit = p.deltaHLimit, *astat2Mult = p.astat2Mult, *prtFlag = p.prtFlag;
    *retagFlag = p.retagFlag, *ltcFlag = p.ltcFlag, *maxNumAssoc = p.maxNumAssoc;
    *debiasFlag = p.debiasFlag, *diagMode = p.diagMode, *covPrtFlag = p.covPrtFlag;
    *isTrackMode = p.isTrackMode, *remRetagObs = p.remRetagObs;
    if (extArr) std::memcpy(extArr, ext, sizeof ext);
}

STANDIN_EXPORT void RotasSetPAll(const char* rotasMode, double grossBeta, double betaLimit,
                                 double deltaTLimit, double deltaHLimit, int32_t astat2Mult,
                                 int32_t prtFlag, int32_t retagFlag, int32_t ltcFlag,
                                 int32_t maxNumAssoc, int32_t debiasFlag, int32_t diagMode,
                                 int32_t covPrtFlag, int32_t isTrackMode, int32_t remRetagObs,
                                 const double* extArr) try {
    STANDIN_RECORD(rotasMode, grossBeta, betaLimit, deltaTLimit, deltaHLimit, astat2Mult, prtFlag,
                   retagFlag, ltcFlag, maxNumAssoc, debiasFlag, diagMode, covPrtFlag, isTrackMode,
                   remRetagObs, extArr);
    params p;
    std::string mode = bounded(rotasMode, 5);
    while (!mode.empty() && mode.back() == ' ') mode.pop_back();
    standin::get_text(p.mode, mode.c_str());
    p.grossBeta = grossBeta, p.betaLimit = betaLimit, p.deltaTLimit = deltaTLimit;
    p.deltaHLimit = deltaHLimit, p.astat2Mult = astat2Mult, p.prtFlag = prtFlag;
    p.retagFlag = retagFlag, p.ltcFlag = ltcFlag, p.maxNumAssoc = maxNumAssoc;
    p.debiasFlag = debiasFlag, p.diagMode = diagMode, p.covPrtFlag = covPrtFlag;
    p.isTrackMode = isTrackMode, p.remRetagObs = remRetagObs;
    if (!valid(p)) return;
    current = p;
    if (extArr) std::memcpy(ext, extArr, sizeof ext);
} STANDIN_CATCH("Rotas")

STANDIN_EXPORT int32_t RotasGetPField(int32_t xf_RP, vorn::chars<512> valueStr) {
    STANDIN_RECORD(xf_RP, valueStr);
    standin::put_text(valueStr, "");
    if (xf_RP < 1 || xf_RP > 15) return fail("Rotas: no parameter field %lld", xf_RP);
    const column& c = p_columns[xf_RP - 1];
    void* b = &current;
    char buf[64];
    if (c.kind == col::text5) std::snprintf(buf, sizeof buf, "%s", current.mode);
    else if (c.kind == col::i32) std::snprintf(buf, sizeof buf, "%d", standin::column_value<int32_t>(b, c));
    else std::snprintf(buf, sizeof buf, "%.17g", standin::column_value<double>(b, c));
    standin::put_text(valueStr, buf);
    return 0;
}

STANDIN_EXPORT int32_t RotasSetPField(int32_t xf_RP, const char* valueStr) try {
    STANDIN_RECORD(xf_RP, valueStr);
    if (xf_RP < 1 || xf_RP > 15) return fail("Rotas: no parameter field %lld", xf_RP);
    std::string text = bounded(valueStr);
    size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
    text = b == std::string::npos ? "" : text.substr(b, e - b + 1);
    params p = current;
    const column& c = p_columns[xf_RP - 1];
    char* end = nullptr;
    if (c.kind == col::text5) {
        if (text.size() > 5) return fail("Rotas: the mode must be TAG, FTAG or ALLEL");
        standin::get_text(p.mode, text.c_str());
    } else if (c.kind == col::i32) {
        long v = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end || v < INT32_MIN || v > INT32_MAX)
            return fail("Rotas: field %lld takes an integer", xf_RP);
        standin::column_value<int32_t>(&p, c) = static_cast<int32_t>(v);
    } else {
        double v = std::strtod(text.c_str(), &end);
        if (text.empty() || *end) return fail("Rotas: field %lld takes a number", xf_RP);
        standin::column_value<double>(&p, c) = v;
    }
    if (!valid(p)) return 1;
    current = p;
    return 0;
} STANDIN_CATCH("Rotas", 1)

STANDIN_EXPORT void RotasGetAssocMultipliers(int32_t* assocMultp) {
    STANDIN_RECORD(assocMultp);
    if (assocMultp) std::memcpy(assocMultp, mult.m, sizeof mult.m);
}

STANDIN_EXPORT void RotasSetAssocMultipliers(const int32_t* assocMultp) {
    STANDIN_RECORD(assocMultp);
    if (assocMultp) std::memcpy(mult.m, assocMultp, sizeof mult.m);
}

STANDIN_EXPORT int32_t RotasHasASTAT(int64_t satKey, int64_t obsKey) {
    STANDIN_RECORD(satKey, obsKey);
    return satKey > 0 && obsKey > 0 && sat_digits(obsKey) == satKey % 10000000;
}

STANDIN_EXPORT int32_t RotasComputeObsResiduals(int64_t satKey, int64_t obsKey,
                                                double* residualArr, double* satElts,
                                                double* obElts) {
    STANDIN_RECORD(satKey, obsKey, residualArr, satElts, obElts);
    if (satKey <= 0) return fail("Rotas: satellite key %lld is not loaded", satKey);
    if (obsKey <= 0) return fail("Rotas: observation key %lld is not loaded", obsKey);
    residuals(satKey, obsKey, residualArr, satElts, obElts);
    return 0;
}

STANDIN_EXPORT int32_t RotasComputeTrackResiduals(const int64_t* obsKeys, int32_t trackStartIdx,
                                                  int32_t trackLength, int64_t satKey,
                                                  double* residualArr, int64_t* trackObsKeys,
                                                  vorn::chars<512> b3ObsCard, double* satElts,
                                                  double* obElts) {
    STANDIN_RECORD(obsKeys, trackStartIdx, trackLength, satKey, residualArr, trackObsKeys,
                   b3ObsCard, satElts, obElts);
    standin::put_text(b3ObsCard, "");
    if (!obsKeys || trackStartIdx < 0 || trackLength < 1)
        return fail("Rotas: the track is empty or starts before the list");
    if (satKey <= 0) return fail("Rotas: satellite key %lld is not loaded", satKey);
    const int64_t* track = obsKeys + trackStartIdx;
    int64_t first = track[0], middle = track[trackLength / 2], last = track[trackLength - 1];
    trackObsKeys[0] = first, trackObsKeys[1] = middle, trackObsKeys[2] = last;
    residuals(satKey, middle, residualArr, satElts, obElts);
    char card[160];
    std::snprintf(card, sizeof card, "TRACK %d OBS %lld TO %lld SAT %lld", trackLength,
                  static_cast<long long>(first), static_cast<long long>(last),
                  static_cast<long long>(satKey));
    standin::put_text(b3ObsCard, card);
    return 0;
}

STANDIN_EXPORT void RotasGetRetagObsFile(vorn::chars<512> retagObsFile) {
    STANDIN_RECORD(retagObsFile);
    standin::put_text(retagObsFile, retag_file);
}

STANDIN_EXPORT void RotasSetRetagObsFile(const char* retagObsFile) {
    STANDIN_RECORD(retagObsFile);
    standin::get_text(retag_file, retagObsFile);
}

#include "vorn/wrappers/exports/Rotas.def"
VORN_EXPORTS_Rotas(STANDIN_CHECK_EXPORT, _)
