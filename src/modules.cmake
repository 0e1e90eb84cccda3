# Every stand-in library and extension module, one line each.

vorn_add_standin(DllMain)

vorn_add_module(vorn.metasingleton)
vorn_add_module(vorn.data.astro_error)
vorn_add_module(vorn.wrappers.root_library_wrapper)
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
