target_link_libraries(${doel} PRIVATE zindra_schil)
add_dependencies(${doel} zindra)
target_compile_definitions(${doel} PRIVATE ZINDRA_EXE="$<TARGET_FILE:zindra>"
                           ZINDRA_ARTEFACTEN="${CMAKE_SOURCE_DIR}/build/artifacts/schil")
# The second-start test looks for the program's windows on the display itself; the
# shortcut test presses keys through XTEST.
pkg_check_modules(X11_PROEF REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(${doel} PRIVATE PkgConfig::X11_PROEF)
