# Makes one gzip-compressed manual page at build time:
#   cmake -DPROGRAM=path/to/tessly-cli -DOUTPUT=tessly-cli.1 -P manpage.cmake
#   cmake -DINPUT=tessly.1 -DOUTPUT=tessly.1 -P manpage.cmake
# writes OUTPUT.gz (the program's page from its own --man, or INPUT).
if(PROGRAM)
  execute_process(COMMAND ${PROGRAM} --man OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --man failed: ${rc}")
  endif()
elseif(NOT INPUT STREQUAL OUTPUT)
  configure_file(${INPUT} ${OUTPUT} COPYONLY)
endif()
# -n leaves out the name and time, so the same page always packs the same.
execute_process(COMMAND gzip -9nf ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${OUTPUT} failed: ${rc}")
endif()
