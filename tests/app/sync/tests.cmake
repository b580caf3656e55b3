# The sync client against the fake sync service in tests/fakes.
file(GLOB nep_bronnen CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fakes/*.cpp)
list(FILTER nep_bronnen EXCLUDE REGEX "/tls_dienst\\.cpp$")
target_sources(${doel} PRIVATE ${nep_bronnen})
target_link_libraries(${doel} PRIVATE nep_tls)
target_link_libraries(${doel} PRIVATE zindra_app zindra_proefsteun)
