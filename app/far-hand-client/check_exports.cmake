# Checks that PROGRAM's dynamic symbol table defines every function of
# SYMBOLS (nm -D, as other code loaded into the process sees it).
execute_process(COMMAND nm -D --defined-only ${PROGRAM} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D ${PROGRAM} failed: ${rc}")
endif()
foreach(symbol ${SYMBOLS})
  if(NOT table MATCHES " T ${symbol}\n")
    message(FATAL_ERROR "${symbol} is not exported by ${PROGRAM}")
  endif()
endforeach()
message(STATUS "exported: ${SYMBOLS}")
