cmake_minimum_required(VERSION 3.25)
# The layering of the tree, checked on every include of every source:
#
#   kern/       the core: only its own headers, the standard library and the
#               JSON library behind its reader (nlohmann/json.hpp); no
#               threads, no files and no clock reads: the time is a parameter
#   platform/   the services and the program's rules around them: the core
#               and itself; never its back ends, the application or the shell
#   platform/linux/, platform/mac/
#               the back ends, peers: the core and platform/, never each other;
#               the application may use this computer's (linux), never the
#               macOS-shaped adapters, which only the tests link
#   platform/linux/dienst/
#               the desktop service's side, another process: it may include
#               the program's side of platform/linux (the messages and
#               interfaces both share), never the reverse
#   app/<deel>/ only the libraries below it in app/CMakeLists.txt
#   schil/      the shell: the application's interfaces, never the reverse
#
# What a folder may include is not written here: the configuration writes it
# from the libraries' link lists (cmake/zindra.cmake, zindra_laag), so the order
# of app/CMakeLists.txt is the one statement of it. A folder may include the
# folders of the libraries it links and of what they pass on; the platform's
# only where it links them itself. The build enforces what a target may see
# through its links; this check also catches what a link would let through (a
# system header in the core, a platform header in a library that reaches the
# platform only through one below it).
# Run as: cmake -DBRON=<top of the tree> -DLAGEN=<build>/lagen.cmake -P lagen.cmake

if(NOT EXISTS "${LAGEN}")
  message(FATAL_ERROR "The layering is written by the configuration: -DLAGEN=<build>/lagen.cmake")
endif()
include(${LAGEN})  # mappen, platte_mappen, mag_<map>

# The only non-standard angle includes the core may use.
set(kern_extern "nlohmann/json.hpp")
# Standard headers the core leaves to the application: threads and files.
set(kern_verboden thread jthread mutex shared_mutex condition_variable future stop_token semaphore latch barrier
                  fstream filesystem cstdio)
# Clock reads in the core (outside comments): the caller passes the moment.
set(kern_klok "(system|steady|high_resolution|utc|tai|gps|file)_clock::now|(^|[^A-Za-z0-9_.>])(std::)?(time|clock|clock_gettime|gettimeofday|timespec_get)[ \t]*\\(")

# The folder a path lies in: the deepest folder of a library that holds it,
# none when no library's does. A folder whose library shows only its own files
# (platform/) holds only those.
function(map_van pad uit)
  set(beste "")
  foreach(m IN LISTS mappen)
    if(NOT pad MATCHES "^${m}/")
      continue()
    endif()
    if(m IN_LIST platte_mappen)
      string(LENGTH "${m}/" lengte)
      string(SUBSTRING "${pad}" ${lengte} -1 rest)
      if(rest MATCHES "/")
        continue()
      endif()
    endif()
    string(LENGTH "${m}" nieuw)
    string(LENGTH "${beste}" oud)
    if(nieuw GREATER oud)
      set(beste "${m}")
    endif()
  endforeach()
  set(${uit} "${beste}" PARENT_SCOPE)
endfunction()

set(fouten "")
# A link that reaches up makes two layers stand on each other.
foreach(map IN LISTS mappen)
  foreach(onder IN LISTS mag_${map})
    if(map IN_LIST mag_${onder} AND map STRLESS onder)
      list(APPEND fouten "${map} and ${onder} link each other: the layers have no order")
    endif()
  endforeach()
endforeach()

foreach(map IN LISTS mappen)
  if(NOT IS_DIRECTORY ${BRON}/${map})
    continue()
  endif()
  file(GLOB_RECURSE bronnen ${BRON}/${map}/*.cpp ${BRON}/${map}/*.hpp ${BRON}/${map}/*.h)
  foreach(bron IN LISTS bronnen)
    file(RELATIVE_PATH naam ${BRON} ${bron})
    map_van("${naam}" eigen)
    if(NOT eigen STREQUAL map)
      continue()  # another library's folder, checked as that one
    endif()
    file(STRINGS ${bron} regels REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(regel IN LISTS regels)
      string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${regel}")
      set(kop "${CMAKE_MATCH_1}")
      if(regel MATCHES "\"")
        # Quoted: a header of the program, by its path from the top.
        if(NOT kop MATCHES "/")
          continue()
        endif()
        map_van("${kop}" deel)
        if(deel STREQUAL map)
          continue()
        endif()
        if(deel STREQUAL "")
          list(APPEND fouten "${naam}: ${kop} (no library of the program holds it)")
        elseif(NOT deel IN_LIST mag_${map})
          list(APPEND fouten "${naam}: ${kop} (${map} may not include ${deel})")
        endif()
      elseif(map STREQUAL "kern")
        # Angle brackets in the core: the standard library has no '/' and no '.'.
        if(kop MATCHES "[/.]" AND NOT kop IN_LIST kern_extern)
          list(APPEND fouten "${naam}: <${kop}> (the core uses only the standard library)")
        elseif(kop IN_LIST kern_verboden)
          list(APPEND fouten "${naam}: <${kop}> (the core starts no threads and opens no files)")
        endif()
      endif()
    endforeach()
    if(map STREQUAL "kern")
      file(STRINGS ${bron} alle_regels)
      foreach(regel IN LISTS alle_regels)
        string(REGEX REPLACE "//.*" "" code "${regel}")
        if(code MATCHES "${kern_klok}")
          string(REGEX REPLACE "^[^A-Za-z_]" "" klok "${CMAKE_MATCH_0}")
          list(APPEND fouten "${naam}: ${klok} (the core reads no clock: the moment is a parameter)")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(fouten)
  list(JOIN fouten "\n  " tekst)
  message(FATAL_ERROR "Against the layering:\n  ${tekst}")
endif()
message(STATUS "layering holds")
