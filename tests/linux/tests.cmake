target_link_libraries(${doel} PRIVATE zindra_app zindra_platform_dienst zindra_proefsteun PkgConfig::GLIB nlohmann_json::nlohmann_json)
add_dependencies(${doel} zindra-bureaudienst)
target_compile_definitions(${doel} PRIVATE ZINDRA_BUREAUDIENST="$<TARGET_FILE:zindra-bureaudienst>")
# What a private namespace with a fresh /tmp keeps in sight of the build and the sources.
target_compile_definitions(${doel} PRIVATE ZINDRA_BOUWMAP="${CMAKE_BINARY_DIR}" ZINDRA_BRONMAP="${CMAKE_SOURCE_DIR}")
# The observer of every tab runs beside the test, from the source tree.
target_compile_definitions(${doel} PRIVATE ZINDRA_TABBLADEN="${CMAKE_CURRENT_SOURCE_DIR}/linux/tabbladen.py")
# A user's click on a page's link, beside the test, from the source tree.
target_compile_definitions(${doel} PRIVATE ZINDRA_KLIK="${CMAKE_CURRENT_SOURCE_DIR}/linux/klik.py")
# A window of a program built on a web engine, from the source tree.
target_compile_definitions(${doel} PRIVATE ZINDRA_MOTORVENSTER="${CMAKE_CURRENT_SOURCE_DIR}/linux/motorvenster.py")
# A window whose tabs close as Chromium's do, from the source tree.
target_compile_definitions(${doel} PRIVATE ZINDRA_SLUITENDE_TABBLADEN="${CMAKE_CURRENT_SOURCE_DIR}/linux/sluitende_tabbladen.py")
# A stand-in for the program's own windows (twee_vensters.py).
target_compile_definitions(${doel} PRIVATE ZINDRA_TWEE_VENSTERS="${CMAKE_CURRENT_SOURCE_DIR}/linux/twee_vensters.py")
# One private desktop with real browsers at a time: run side by side they
# would only measure each other. One after the other they are the longest
# road through ctest, so it starts them first (COST) and runs the rest beside
# them; on a fresh build it has no times of its own to order by yet.
set(extra_eigenschappen RESOURCE_LOCK echt_bureaublad TIMEOUT 240 COST 1000)
# A keyboard for the headless sway seat (virtueel_toetsenbord.cpp).
pkg_check_modules(PROEF_WAYLAND REQUIRED IMPORTED_TARGET wayland-client xkbcommon)
target_link_libraries(${doel} PRIVATE PkgConfig::PROEF_WAYLAND)
# phoc's settings for the tests (phoc_opstelling.hpp).
target_compile_definitions(${doel} PRIVATE ZINDRA_PHOC_INI="${CMAKE_CURRENT_SOURCE_DIR}/linux/phoc.ini"
                                           ZINDRA_PHOC_XWAYLAND_INI="${CMAKE_CURRENT_SOURCE_DIR}/linux/phoc-xwayland.ini")
