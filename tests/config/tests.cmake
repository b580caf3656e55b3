target_link_libraries(${doel} PRIVATE zindra_config zindra_inpak)

# A loopback server for the interface's browser tests: serves the embedded table
# with the program's headers, so Chromium loads the pages under the real policy.
find_package(Boost 1.81 REQUIRED CONFIG)
add_executable(zindra-uiserver ${CMAKE_CURRENT_SOURCE_DIR}/config/uiserver/main.cpp)
target_link_libraries(zindra-uiserver PRIVATE zindra_config Boost::headers Threads::Threads)
target_compile_options(zindra-uiserver PRIVATE ${test_optimalisatie})
