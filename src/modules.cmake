# Every stand-in library and extension module, one line each.

vorn_add_standin(DllMain)
vorn_add_standin(EnvConst)
vorn_add_standin(Sgp4Prop)
vorn_add_standin(Sensor)
vorn_add_standin(SatState)
vorn_add_standin(Aof)
vorn_add_standin(Lamod)

vorn_add_module(vorn.metasingleton)
vorn_add_module(vorn._runtime_test)
vorn_add_module(vorn.data.astro_error)
vorn_add_module(vorn.data.double_data_buffer)
vorn_add_module(vorn.data.llh)
vorn_add_module(vorn.data.pos_vel_llh)
vorn_add_module(vorn.data.rotas.association_multiplier_array)
vorn_add_module(vorn.wrappers.root_library_wrapper)
vorn_add_module(vorn.wrappers.earth_model_wrapper)
vorn_add_module(vorn.wrappers.analytic_flight_wrapper)
vorn_add_module(vorn.wrappers.station_wrapper)
vorn_add_module(vorn.wrappers.craft_status_wrapper)
vorn_add_module(vorn.wrappers.zone_watch_wrapper)
vorn_add_module(vorn.wrappers.gaze_wrapper)
vorn_add_module(vorn.services.services)
vorn_add_module(vorn.services._root_library_service)
vorn_add_module(vorn.services.root_library_service)
vorn_add_module(vorn.data.keys.root_tag)
vorn_add_module(vorn.data.keys.sighting_tag)
vorn_add_module(vorn.data.keys.craft_tag)
vorn_add_module(vorn.data.keys.station_craft_tag)
vorn_add_module(vorn.data.keys.sen_key)
vorn_add_module(vorn.data.keys.sighting_tag_list)
vorn_add_module(vorn.data.keys.craft_tag_list)
vorn_add_module(vorn.data.keys.station_tag_list)
vorn_add_module(vorn.data.keys.sighting_tag_array)

vorn_add_module(vexlib.matrix4)
vorn_add_module(vexlib.matrix4f)
vorn_add_module(vexlib.quaternion)
vorn_add_module(vexlib.quaternionf)
vorn_add_module(vexlib.vector2)
vorn_add_module(vexlib.vector3)
vorn_add_module(vexlib.vector3f)
vorn_add_module(vexlib.vector4)
vorn_add_module(vexlib.vector4f)

# cards
vorn_add_module(vorn.cards.form_four)
vorn_add_module(vorn.cards.form_one)
vorn_add_module(vorn.cards.form_two)

# astro: conversions, Lambert solvers, maneuver planning
vorn_add_module(vorn.astro.convert)

# data records: elements, sat, lamod, fov, astro_func, integer buffers
vorn_add_module(vorn.data.elements.orbit_snapshot)
vorn_add_module(vorn.data.elements.orbit_parameters)
vorn_add_module(vorn.data.elements.keplarian_elements)
vorn_add_module(vorn.data.elements.averaged_conic_elements)
vorn_add_module(vorn.data.integer_block)
vorn_add_module(vorn.data.astro_func.slant_bearing_array)
vorn_add_module(vorn.data.lamod.joint_view_options)
vorn_add_module(vorn.data.lamod.gaze_look)
vorn_add_module(vorn.data.lamod.pass_event_list)
vorn_add_module(vorn.data.fov.emitter_list)
vorn_add_module(vorn.data.fov.aimpoint_list)
vorn_add_module(vorn.data.fov.transit_window_list)

# observation records
vorn_add_module(vorn.data.obs)

# services: service frame, environment constants, time
vorn_add_standin(TimeFunc)
vorn_add_module(vorn.wrappers.time_func_wrapper)

# services: facades and their bases, outside bindings
vorn_add_standin(AstroFunc)
vorn_add_standin(SpProp)
vorn_add_standin(ExtEphem)
vorn_add_standin(Vcm)
vorn_add_standin(ObsOps)
vorn_add_standin(SpVec)
vorn_add_standin(BatchDC)
vorn_add_standin(Tle)
vorn_add_module(vorn.wrappers.astro_func_wrapper)
vorn_add_module(vorn.wrappers.sp_prop_wrapper)
vorn_add_module(vorn.wrappers.ext_ephem_wrapper)
vorn_add_module(vorn.wrappers.vcm_wrapper)
vorn_add_module(vorn.wrappers.obs_ops_wrapper)
vorn_add_module(vorn.wrappers.sp_vec_wrapper)
vorn_add_module(vorn.wrappers.batch_d_c_wrapper)
vorn_add_module(vorn.wrappers.tle_wrapper)

# observation service, its binding and stand-in
vorn_add_standin(Obs)
vorn_add_module(vorn.wrappers.obs_wrapper)

# association service, its binding and stand-in
vorn_add_standin(Rotas)
vorn_add_module(vorn.wrappers.rotas_wrapper)
