target_link_libraries(${doel} PRIVATE zindra_app zindra_platform_bureau PkgConfig::GLIB)
add_dependencies(${doel} zindra-bureaudienst)
target_compile_definitions(${doel} PRIVATE ZINDRA_BUREAUDIENST="$<TARGET_FILE:zindra-bureaudienst>")
# One private desktop with real browsers at a time: run side by side they
# would only measure each other.
set(extra_eigenschappen RESOURCE_LOCK echt_bureaublad TIMEOUT 240)
