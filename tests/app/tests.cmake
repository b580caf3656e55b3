target_link_libraries(${doel} PRIVATE zindra_app zindra_config zindra_proefsteun)
if(ZINDRA_NABOOTSING)
  target_link_libraries(${doel} PRIVATE zindra_platform_mac)
endif()
# A stand-in child for the process tests.
add_executable(zindra_proefkind ${CMAKE_CURRENT_SOURCE_DIR}/app/hulp/proefkind.cpp)
add_dependencies(${doel} zindra_proefkind)
target_compile_definitions(${doel} PRIVATE ZINDRA_PROEFKIND="$<TARGET_FILE:zindra_proefkind>")

# An install killed at a given step, in a process of its own.
add_executable(zindra-afgebroken-installatie ${CMAKE_CURRENT_SOURCE_DIR}/app/hulp/afgebroken_installatie.cpp)
target_link_libraries(zindra-afgebroken-installatie PRIVATE zindra_app)
add_dependencies(${doel} zindra-afgebroken-installatie)
target_compile_definitions(${doel} PRIVATE
                           ZINDRA_AFGEBROKEN_INSTALLATIE="$<TARGET_FILE:zindra-afgebroken-installatie>")

# The program without windows, for the tests of the process roles: test-only
# roads stay out of the shipped executable.
add_executable(zindra-zonder-schil ${CMAKE_CURRENT_SOURCE_DIR}/app/hulp/zonder_schil.cpp)
target_link_libraries(zindra-zonder-schil PRIVATE zindra_app zindra_proefsteun)
add_dependencies(${doel} zindra-zonder-schil)
# Beside the small watchdog, which it starts as the program does.
set_target_properties(zindra-zonder-schil PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
add_dependencies(zindra-zonder-schil zindra-waakhond zindra-bureaudienst)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/app/proces/rollen_test.cpp PROPERTIES
                            COMPILE_DEFINITIONS ZINDRA_ZONDER_SCHIL="$<TARGET_FILE:zindra-zonder-schil>")

# The lock page in Debian's Chromium, against a lock-page server on a fresh
# state; runs where chromium exists. The interface's playwright-core is there
# by then: every build installs the interface's packages for the lock page
# (a fresh clone has none yet when it is configured).
add_executable(zindra-slotproef ${CMAKE_CURRENT_SOURCE_DIR}/app/hulp/slotproef.cpp)
target_link_libraries(zindra-slotproef PRIVATE zindra_app)
if(EXISTS /usr/bin/chromium)
  add_test(NAME slotpagina_in_chromium
           COMMAND ${NODE} ${CMAKE_CURRENT_SOURCE_DIR}/app/hulp/slotpagina_browser.mjs $<TARGET_FILE:zindra-slotproef>
                   ${CMAKE_SOURCE_DIR}/ui)
  set_tests_properties(slotpagina_in_chromium PROPERTIES LABELS app TIMEOUT 240)
endif()

# Signatures made by Debian's minisign, the independent check of our verifier.
find_program(MINISIGN minisign REQUIRED)
target_compile_definitions(${doel} PRIVATE ZINDRA_MINISIGN="${MINISIGN}")

# The interface's typed command table, compared with the program's.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/app/opdrachten/opdrachten_interface_test.cpp PROPERTIES
                            COMPILE_DEFINITIONS ZINDRA_BRONMAP="${CMAKE_SOURCE_DIR}")

# The main-thread tests run GLib's main loop themselves.
target_link_libraries(${doel} PRIVATE PkgConfig::GLIB)

# The autostart entry is read back through GIO, as the desktop session reads it.
pkg_check_modules(GIO_UNIX_PROEF REQUIRED IMPORTED_TARGET gio-unix-2.0)
target_link_libraries(${doel} PRIVATE PkgConfig::GIO_UNIX_PROEF)

# A file system without RENAME_NOREPLACE, for the renames that must not replace.
target_sources(${doel} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/hulp/zonder_noreplace.cpp)

# The process-role tests install the windowless program in a prefix
# of their own, and it copies itself on update: a few copies on disk each.
set(schijfzware_tests "^Rollen[.]")
