target_link_libraries(${doel} PRIVATE zindra_platform_dienst)
if(ZINDRA_NABOOTSING)
  target_link_libraries(${doel} PRIVATE zindra_platform_mac)
endif()
# The desktop service as the program starts it, and a stand-in that misbehaves on request.
add_executable(zindra-nepdienst ${CMAKE_CURRENT_SOURCE_DIR}/platform/dienst/nepdienst.cpp)
target_link_libraries(zindra-nepdienst PRIVATE zindra_platform_dienst)
target_include_directories(zindra-nepdienst PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(${doel} zindra-bureaudienst zindra-nepdienst)
target_compile_definitions(${doel} PRIVATE ZINDRA_BUREAUDIENST="$<TARGET_FILE:zindra-bureaudienst>"
                                           ZINDRA_NEPDIENST="$<TARGET_FILE:zindra-nepdienst>")
# The desktop-entry tests run in a process of their own: GIO reads the XDG
# folders once per process.
pkg_check_modules(GDK_PIXBUF_PROEF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(gio_tests ${CMAKE_CURRENT_SOURCE_DIR}/platform/linux/gio/gio_test.cpp)
target_link_libraries(gio_tests PRIVATE zindra_platform_gio GTest::gtest_main PkgConfig::GDK_PIXBUF_PROEF)
target_include_directories(gio_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
gtest_discover_tests(gio_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS platform)
# Which processes that carry a web engine are browsers: stand-ins that map an
# engine's files (one with the mark of a Chromium browser's own build), under
# desktop entries of their own. GIO reads the entries once per process.
foreach(merk IN ITEMS "" "-adresbalk")
  add_executable(zindra-proefmotor${merk} ${CMAKE_CURRENT_SOURCE_DIR}/platform/motor/proefmotor.cpp)
endforeach()
target_compile_definitions(zindra-proefmotor-adresbalk PRIVATE ZINDRA_PROEF_ADRESBALK)
add_executable(herkenning_tests ${CMAKE_CURRENT_SOURCE_DIR}/platform/motor/browserherkenning_test.cpp)
target_link_libraries(herkenning_tests PRIVATE zindra_platform_linux GTest::gtest_main)
target_include_directories(herkenning_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(herkenning_tests zindra-proefmotor zindra-proefmotor-adresbalk)
target_compile_definitions(herkenning_tests PRIVATE ZINDRA_PROEFMOTOR="$<TARGET_FILE:zindra-proefmotor>"
                                                    ZINDRA_PROEFMOTOR_ADRESBALK="$<TARGET_FILE:zindra-proefmotor-adresbalk>")
gtest_discover_tests(herkenning_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS platform)
# A stand-in compositor offering the list of toplevels (wlr_nepcompositor.cpp):
# the server side generated from the protocol the program's back end uses.
pkg_check_modules(WAYLAND_SERVER_PROEF REQUIRED IMPORTED_TARGET wayland-server)
set(wlr_proef_uit ${CMAKE_CURRENT_BINARY_DIR}/wlr-proef)
add_custom_command(
  OUTPUT ${wlr_proef_uit}/wlr-foreign-toplevel-management-unstable-v1-server-protocol.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${wlr_proef_uit}
  COMMAND ${WAYLAND_SCANNER} server-header
          ${CMAKE_SOURCE_DIR}/platform/linux/dienst/wlr/protocol/wlr-foreign-toplevel-management-unstable-v1.xml
          ${wlr_proef_uit}/wlr-foreign-toplevel-management-unstable-v1-server-protocol.h
  DEPENDS ${CMAKE_SOURCE_DIR}/platform/linux/dienst/wlr/protocol/wlr-foreign-toplevel-management-unstable-v1.xml
  VERBATIM)
target_sources(${doel} PRIVATE ${wlr_proef_uit}/wlr-foreign-toplevel-management-unstable-v1-server-protocol.h)
target_include_directories(${doel} SYSTEM PRIVATE ${wlr_proef_uit})
# The interfaces themselves come from the back end's library.
target_link_libraries(${doel} PRIVATE PkgConfig::WAYLAND_SERVER_PROEF)
