# The install and the self-update end to end. Two test builds of the program
# (versions 1.0.0 and 1.1.0, without windows) trust a minisign key made for
# this build folder and look for updates on a loopback address of their own,
# chosen once per build folder, so that parallel runs on one machine do not meet.
target_link_libraries(${doel} PRIVATE zindra_app)
# Each test installs a test build and updates it: copies of it on disk.
set(schijfzware_tests ".")
find_program(MINISIGN minisign REQUIRED)
set(proefsleutel ${CMAKE_CURRENT_BINARY_DIR}/bijwerkproef)
if(NOT EXISTS ${proefsleutel}.key)
  execute_process(COMMAND ${MINISIGN} -G -W -f -p ${proefsleutel}.pub -s ${proefsleutel}.key
                  OUTPUT_QUIET RESULT_VARIABLE r)
  if(r)
    message(FATAL_ERROR "minisign kon geen proefsleutel maken")
  endif()
endif()
file(STRINGS ${proefsleutel}.pub proefpubliek REGEX "^RW")
if(NOT ZINDRA_PROEF_BIJWERK_HOST)
  string(RANDOM LENGTH 6 ALPHABET 0123456789 r)
  string(SUBSTRING ${r} 0 2 a)
  string(SUBSTRING ${r} 2 2 b)
  string(SUBSTRING ${r} 4 2 c)
  string(RANDOM LENGTH 4 ALPHABET 0123456789 p)
  math(EXPR a "${a} + 100")
  math(EXPR b "${b} + 100")
  math(EXPR c "${c} + 100")
  math(EXPR p "${p} + 30000")
  set(ZINDRA_PROEF_BIJWERK_HOST "127.${a}.${b}.${c}:${p}" CACHE INTERNAL "")
endif()
foreach(v IN ITEMS a:1.0.0 b:1.1.0)
  string(REPLACE ":" ";" v ${v})
  list(GET v 0 letter)
  list(GET v 1 versie)
  zindra_config_variant(zindra_config_proef_${letter} ${versie} ${ZINDRA_PROEF_BIJWERK_HOST}
                        ${ZINDRA_PROEF_BIJWERK_HOST} ${proefpubliek})
  add_executable(zindra-proef-${letter} ${CMAKE_CURRENT_SOURCE_DIR}/installatie/proef/proefprogramma.cpp)
  target_link_libraries(zindra-proef-${letter} PRIVATE zindra_config_proef_${letter} zindra_app zindra_config zindra_proefsteun)
  add_dependencies(${doel} zindra-proef-${letter})
endforeach()
target_compile_definitions(
  ${doel} PRIVATE ZINDRA_PROEF_A="$<TARGET_FILE:zindra-proef-a>" ZINDRA_PROEF_B="$<TARGET_FILE:zindra-proef-b>"
                  ZINDRA_PROEF_SLEUTEL="${proefsleutel}.key" ZINDRA_PROEF_HOST="${ZINDRA_PROEF_BIJWERK_HOST}"
                  ZINDRA_MINISIGN="${MINISIGN}" ZINDRA_BRON="${CMAKE_SOURCE_DIR}"
                  ZINDRA_MACHINE="${CMAKE_SYSTEM_PROCESSOR}")
target_link_libraries(${doel} PRIVATE nep_tls)
target_include_directories(${doel} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# The Debian package: built with CPack, unpacked with dpkg -x, started on an
# X server of its own.
if(TARGET zindra)
  add_test(NAME debpakket COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/installatie/debpakket.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(debpakket PROPERTIES LABELS installatie TIMEOUT 600 RUN_SERIAL TRUE)
endif()

# The two scripts' tests below run none of the program's code: the
# sanitizer build leaves them to the normal build.
if(NOT ZINDRA_SANITIZE)
  # A Debian 12 with only its own Node.js 18: the build brings the newer one the
  # interface's tools need (scripts/nodejs). Root only (it lays Debian's node
  # into a mount namespace of its own); skipped otherwise.
  add_test(NAME node18 COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/installatie/node18.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(node18 PROPERTIES LABELS installatie TIMEOUT 600 SKIP_RETURN_CODE 77)

  # A release made by scripts/uitgave for an address looks for its updates there.
  add_test(NAME uitgave_adres COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/installatie/uitgave_adres.sh ${CMAKE_SOURCE_DIR}
                                      ${proefsleutel}.key ${proefsleutel}.pub $<TARGET_FILE:zindra-proef-a>)
  set_tests_properties(uitgave_adres PROPERTIES LABELS installatie TIMEOUT 600)
endif()
