target_link_libraries(${doel} PRIVATE zindra_schil)
add_dependencies(${doel} zindra)
target_compile_definitions(${doel} PRIVATE ZINDRA_EXE="$<TARGET_FILE:zindra>"
                           ZINDRA_ARTEFACTEN="${CMAKE_SOURCE_DIR}/build/artifacts/schil")
pkg_check_modules(XTEST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(${doel} PRIVATE PkgConfig::XTEST)
