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

// Builds the module vorn.services.gaze_service with its one class, LamodService, the facade that
// service_classes.hpp declares over _LamodService of vorn.services._gaze_service. The macro also
// names LamodWrapper and the key, look, pass-list and view-data classes included above.
VORN_FACADE(gaze_service, LamodService, LamodWrapper, NumberArray, ConcurrentViewOptions, _AstroKey,
            SenKey, SatKey, SenSatKey, RiseCulmSetTime, RiseCulmSetList, PosVelLLH, LamodLook,
            VEXLIB_CLASSES, OrbSenViewData)
