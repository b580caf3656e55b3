cmake_minimum_required(VERSION 3.25)
# The layering of the tree, checked on every include of every source:
#
#   kern/       the core: only its own headers, the standard library and the
#               JSON library behind its reader (nlohmann/json.hpp)
#   platform/   the services and the program's rules around them: the core
#               and itself; never its back ends, the application or the shell
#   platform/linux/, platform/mac/
#               the back ends, peers: the core and platform/, never each other;
#               the application may use this computer's (linux), never the
#               macOS-shaped adapters, which only the tests link
#   app/<deel>/ only the libraries below it in app/CMakeLists.txt
#   schil/      the shell: the application's interfaces, never the reverse
#
# The build enforces what a target may see through its links; this check also
# catches what a link would let through (a system header in the core, a
# platform header in a library that happens to link the platform).
# Run as: cmake -DBRON=<top of the tree> -P lagen.cmake

# What each folder may include, besides itself and the standard library.
set(mag_kern "")
set(mag_platform "kern")
set(mag_platform/linux "kern;platform")
set(mag_platform/mac "kern;platform")
set(mag_app/basis "kern")
set(mag_app/opslag "kern;app/basis")
set(mag_app/toestand "kern;app/basis;app/opslag")
set(mag_app/bureaublad "kern;platform;platform/linux;app/basis;app/opslag;app/toestand")
set(mag_app/sync "kern;app/basis;app/opslag;app/toestand")
set(mag_app/slot "kern;platform;app/basis;app/opslag;app/toestand;app/bureaublad")
set(mag_app/bijwerken "kern;app/basis;app/opslag;app/toestand;app/bureaublad;app/sync")
set(mag_app/opdrachten
    "kern;platform;platform/linux;app/basis;app/opslag;app/toestand;app/bureaublad;app/sync;app/slot;app/bijwerken")
set(mag_app/proces
    "kern;platform;platform/linux;app/basis;app/opslag;app/toestand;app/bureaublad;app/sync;app/slot;app/bijwerken;app/opdrachten")
set(mag_app/config "")
set(mag_schil "kern;platform;platform/linux;app/basis;app/opslag;app/toestand;app/bureaublad;app/config")

# The only non-standard angle includes the core may use.
set(kern_extern "nlohmann/json.hpp")

set(fouten "")
foreach(map kern platform platform/linux platform/mac app/basis app/opslag app/toestand app/bureaublad app/sync app/slot app/bijwerken
            app/opdrachten app/proces app/config schil)
  if(NOT IS_DIRECTORY ${BRON}/${map})
    continue()
  endif()
  if(map STREQUAL "platform")
    # Its back ends' folders are checked on their own.
    file(GLOB bronnen ${BRON}/${map}/*.cpp ${BRON}/${map}/*.hpp ${BRON}/${map}/*.h)
  else()
    file(GLOB_RECURSE bronnen ${BRON}/${map}/*.cpp ${BRON}/${map}/*.hpp ${BRON}/${map}/*.h)
  endif()
  foreach(bron IN LISTS bronnen)
    file(RELATIVE_PATH naam ${BRON} ${bron})
    file(STRINGS ${bron} regels REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(regel IN LISTS regels)
      string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" _ "${regel}")
      set(kop "${CMAKE_MATCH_1}")
      if(regel MATCHES "\"")
        # Quoted: a header of the program, by its path from the top.
        string(REGEX MATCH "^(app/[^/]+|platform/linux|platform/mac|[^/]+)/" _ "${kop}")
        set(deel "${CMAKE_MATCH_1}")
        if(deel STREQUAL "" OR deel STREQUAL map OR naam MATCHES "^${deel}/")
          continue()
        endif()
        if(NOT deel IN_LIST mag_${map})
          list(APPEND fouten "${naam}: ${kop} (${map} may not include ${deel})")
        endif()
      elseif(map STREQUAL "kern")
        # Angle brackets in the core: the standard library has no '/' and no '.'.
        if(kop MATCHES "[/.]" AND NOT kop IN_LIST kern_extern)
          list(APPEND fouten "${naam}: <${kop}> (the core uses only the standard library)")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(fouten)
  list(JOIN fouten "\n  " tekst)
  message(FATAL_ERROR "Includes against the layering:\n  ${tekst}")
endif()
message(STATUS "layering holds")
