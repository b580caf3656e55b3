cmake_minimum_required(VERSION 3.25)
# The layering check sees the process boundary: in a small tree beside the
# build, a file of the program's side that includes a header of the desktop
# service's side is refused, and the service's side may include the program's
# side (the messages and interfaces both share).
# Run as: cmake -DLAGEN=<build>/lagen.cmake -DCHECK=<lagen.cmake> -DMAP=<scratch folder> -P lagen_grens.cmake

file(REMOVE_RECURSE ${MAP})
file(WRITE ${MAP}/platform/linux/dienst/sessie.hpp "#pragma once\n")
file(WRITE ${MAP}/platform/linux/dienst/gebruikt.cpp "#include \"platform/linux/dienstberichten.hpp\"\n")
file(WRITE ${MAP}/platform/linux/dienstberichten.hpp "#pragma once\n")

function(controleer verwacht_fout verwacht_tekst)
  execute_process(COMMAND ${CMAKE_COMMAND} -DBRON=${MAP} -DLAGEN=${LAGEN} -P ${CHECK}
                  RESULT_VARIABLE r OUTPUT_VARIABLE uit ERROR_VARIABLE uit)
  if(verwacht_fout AND r EQUAL 0)
    message(FATAL_ERROR "the check let it pass:\n${uit}")
  elseif(NOT verwacht_fout AND NOT r EQUAL 0)
    message(FATAL_ERROR "the check refused the allowed direction:\n${uit}")
  endif()
  string(FIND "${uit}" "${verwacht_tekst}" plek)
  if(plek EQUAL -1)
    message(FATAL_ERROR "expected \"${verwacht_tekst}\" in:\n${uit}")
  endif()
endfunction()

controleer(FALSE "layering holds")
file(WRITE ${MAP}/platform/linux/geplant.cpp "#include \"platform/linux/dienst/sessie.hpp\"\n")
controleer(TRUE "platform/linux/geplant.cpp: platform/linux/dienst/sessie.hpp (platform/linux may not include platform/linux/dienst)")
file(REMOVE_RECURSE ${MAP})
