# Every stand-in library and extension module, one line each.

vorn_add_standin(DllMain)

vorn_add_module(vorn.metasingleton)
vorn_add_module(vorn.data.astro_error)
vorn_add_module(vorn.wrappers.root_library_wrapper)
vorn_add_module(vorn.services.services)
vorn_add_module(vorn.services._root_library_service)
vorn_add_module(vorn.services.root_library_service)
