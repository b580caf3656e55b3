target_link_libraries(${doel} PRIVATE zindra_app zindra_config)
# A stand-in child for the process tests.
add_executable(zindra_proefkind ${CMAKE_CURRENT_SOURCE_DIR}/app/hulp/proefkind.cpp)
add_dependencies(${doel} zindra_proefkind)
target_compile_definitions(${doel} PRIVATE ZINDRA_PROEFKIND="$<TARGET_FILE:zindra_proefkind>")

# The lock page in Debian's Chromium, against a lock-page server on a fresh
# state; runs where node, the interface's playwright-core and chromium exist.
add_executable(zindra-slotproef ${CMAKE_CURRENT_SOURCE_DIR}/app/hulp/slotproef.cpp)
target_link_libraries(zindra-slotproef PRIVATE zindra_app)
find_program(NODE node)
if(NODE AND EXISTS ${CMAKE_SOURCE_DIR}/ui/node_modules/playwright-core AND EXISTS /usr/bin/chromium)
  add_test(NAME slotpagina_in_chromium
           COMMAND ${NODE} ${CMAKE_CURRENT_SOURCE_DIR}/app/hulp/slotpagina_browser.mjs $<TARGET_FILE:zindra-slotproef>
                   ${CMAKE_SOURCE_DIR}/ui)
  set_tests_properties(slotpagina_in_chromium PROPERTIES LABELS app TIMEOUT 120)
endif()
