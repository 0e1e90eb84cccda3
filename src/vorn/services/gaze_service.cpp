// LamodService: the process's one look-angle service.
#include "vorn/services/facade_imports.hpp"
#include "vorn/data/keys/sen_key.hpp"
#include "vorn/data/keys/station_craft_tag.hpp"
#include "vorn/data/lamod/gaze_look.hpp"
#include "vorn/data/lamod/joint_view_options.hpp"
#include "vorn/data/lamod/orb_sen_view_data.hpp"
#include "vorn/data/lamod/pass_event_list.hpp"
#include "vorn/data/number_array.hpp"
#include "vorn/data/pos_vel_llh.hpp"
#include "vorn/wrappers/gaze_wrapper.hpp"

VORN_FACADE(gaze_service, LamodService,
                   {"vorn.wrappers.gaze_wrapper", "LamodWrapper", sizeof(LamodWrapper)},
                   {"vorn.data.number_array", "NumberArray", sizeof(NumberArray)},
                   {"vorn.data.lamod.joint_view_options", "ConcurrentViewOptions", sizeof(ConcurrentViewOptions)},
                   {"vorn.data.keys.root_tag", "_AstroKey", sizeof(_AstroKey)},
                   {"vorn.data.keys.sen_key", "SenKey", sizeof(SenKey)},
                   {"vorn.data.keys.craft_tag", "SatKey", sizeof(SatKey)},
                   {"vorn.data.keys.station_craft_tag", "SenSatKey", sizeof(SenSatKey)},
                   {"vorn.data.lamod.pass_event_list", "RiseCulmSetTime", sizeof(RiseCulmSetTime), false},
                   {"vorn.data.lamod.pass_event_list", "RiseCulmSetList", sizeof(RiseCulmSetList)},
                   {"vorn.data.pos_vel_llh", "PosVelLLH", sizeof(PosVelLLH)},
                   {"vorn.data.lamod.gaze_look", "LamodLook", sizeof(LamodLook)},
                   VEXLIB_CLASSES,
                   {"vorn.data.lamod.orb_sen_view_data", "OrbSenViewData", sizeof(OrbSenViewData)},
                   VORN_FACADE_BASE(_gaze_service, _LamodService))
