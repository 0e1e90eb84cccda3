// The fundamental-catalogue (FK) data shared by the stand-ins: EnvConst.dll
// gives its constants and a handle to the model in force, TimeFunc.dll turns
// such a handle back into the model for the Greenwich angle.
#pragma once
#include <cstdint>

namespace standin::fk {

enum { C1, C1DOT, THGR70 };

struct model {
    int32_t index;        // 4 FK4, 5 FK5
    double constants[3];  // C1, C1DOT, THGR70
};

// C1: earth rotation relative to the equinox beyond one turn a day (rad/day);
// C1DOT: its rate of change (rad/day^2; FK4 has no such term); THGR70: the
// Greenwich angle at 1970 January 0.0 UT (1969-12-31 00:00 UT, days since
// 1950 = 7305.0), rad.
inline constexpr model models[] = {
    {4, {1.72027916940703639e-2, 0.0, 1.7321343856509374}},
    {5, {1.72027916940703639e-2, 5.07551419432269442e-15, 1.7321343856509374}},
};

// Handles are opaque values above 2^32 whose low byte is the model's index;
// nothing ever dereferences one.
inline constexpr int64_t handle_base = 0x7FC000000000LL;

inline const model* find(int32_t index) {
    for (auto& m : models)
        if (m.index == index) return &m;
    return nullptr;
}

inline int64_t handle(const model& m) { return handle_base + m.index; }

inline const model* from_handle(int64_t h) {
    return (h & ~int64_t{0xFF}) == handle_base ? find(static_cast<int32_t>(h & 0xFF)) : nullptr;
}

}  // namespace standin::fk
