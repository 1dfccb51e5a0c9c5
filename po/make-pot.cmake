# Extracts the texts the command line's sources mark (tr, N_) into a gettext template:
#   cmake -DXGETTEXT=xgettext -DSOURCE_DIR=<tree> -DOUTPUT=<file.pot> -P po/make-pot.cmake
# Locations name the file only, so that moving a line does not change the template; texts are
# not rewrapped, so that the help reads as in the source.
foreach(variable XGETTEXT SOURCE_DIR OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make-pot.cmake needs -D${variable}=...")
  endif()
endforeach()
file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/cli/*.cpp)
list(SORT sources)
execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=tr --keyword=trn:1,1 --keyword=N_
          --add-location=file --sort-by-file --no-wrap --package-name=sealdrop-cli
          --msgid-bugs-address=packages@sealdrop.app --output=${OUTPUT} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed: ${result}")
endif()
