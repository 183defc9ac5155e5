# Turns an scdoc source into roff:
#   cmake -DSCDOC=scdoc -DSOURCE=x.1.scd -DOUTPUT=x.1 -P ManPage.cmake
# scdoc reads standard input only, which a build command cannot redirect
# portably.
foreach(variable SCDOC SOURCE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "ManPage.cmake needs -D${variable}=...")
  endif()
endforeach()
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${OUTPUT}.part
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
