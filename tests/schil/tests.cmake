target_link_libraries(${doel} PRIVATE zindra_schil)
add_dependencies(${doel} zindra)
target_compile_definitions(${doel} PRIVATE ZINDRA_EXE="$<TARGET_FILE:zindra>"
                           ZINDRA_ARTEFACTEN="${CMAKE_SOURCE_DIR}/build/artifacts/schil")
