target_link_libraries(${doel} PRIVATE zindra_app)
# A stand-in child for the process tests.
add_executable(zindra_proefkind ${CMAKE_CURRENT_SOURCE_DIR}/app/hulp/proefkind.cpp)
add_dependencies(${doel} zindra_proefkind)
target_compile_definitions(${doel} PRIVATE ZINDRA_PROEFKIND="$<TARGET_FILE:zindra_proefkind>")
