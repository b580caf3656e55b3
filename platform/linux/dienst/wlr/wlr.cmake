# wlroots compositors without sway's IPC (included by ../CMakeLists.txt): the
# back end over their list of toplevels. The client side of the protocol is
# generated from its definition at build time.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)

set(wlr_protocol ${CMAKE_CURRENT_SOURCE_DIR}/wlr/protocol/wlr-foreign-toplevel-management-unstable-v1.xml)
set(wlr_uit ${CMAKE_CURRENT_BINARY_DIR}/wlr)
add_custom_command(
  OUTPUT ${wlr_uit}/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h
         ${wlr_uit}/wlr-foreign-toplevel-management-unstable-v1-protocol.c
  COMMAND ${CMAKE_COMMAND} -E make_directory ${wlr_uit}
  COMMAND ${WAYLAND_SCANNER} client-header ${wlr_protocol}
          ${wlr_uit}/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h
  COMMAND ${WAYLAND_SCANNER} private-code ${wlr_protocol} ${wlr_uit}/wlr-foreign-toplevel-management-unstable-v1-protocol.c
  DEPENDS ${wlr_protocol}
  VERBATIM)

target_sources(zindra_platform_dienst PRIVATE wlr/wlr_herkomst.cpp wlr/wlr_vensters.cpp
               ${wlr_uit}/wlr-foreign-toplevel-management-unstable-v1-protocol.c
               ${wlr_uit}/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h)
# Generated code: not held to the program's warnings.
target_include_directories(zindra_platform_dienst SYSTEM PRIVATE ${wlr_uit})
set_source_files_properties(${wlr_uit}/wlr-foreign-toplevel-management-unstable-v1-protocol.c PROPERTIES COMPILE_OPTIONS "-w")
target_link_libraries(zindra_platform_dienst PRIVATE PkgConfig::WAYLAND_CLIENT)
