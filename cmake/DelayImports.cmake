# sweepora_delay_imports(OUT lib...): for each import library named, makes a
# delay-import library whose DLL loads at its first call instead of at start,
# and sets OUT to those libraries plus the delay-load helper.
#
# The DLLs so named serve single commands or categories (file dialogs, the
# update check and its signature check, version texts, the shell's file and
# recycle-bin operations) or only windows with controls (the common controls,
# which a hidden run that shows nothing never makes); loading them, and what
# they load in turn, at every start would cost each hidden run its share.
# Only functions are taken from them (a delay import cannot carry data), and
# only DLLs none of whose functions the program calls takes a floating-point
# argument: the loader stub that dlltool makes keeps the integer argument
# registers across the first call's loading, not the XMM ones.
function(sweepora_delay_imports out)
  set(result)
  foreach(name ${ARGN})
    find_library(_implib_${name} NAMES lib${name}.a REQUIRED NO_CACHE)
    set(implib ${_implib_${name}})
    execute_process(COMMAND ${CMAKE_NM} --defined-only ${implib}
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot list ${implib}")
    endif()
    string(REGEX MATCHALL "__imp_[A-Za-z0-9_@]+" imports "${symbols}")
    list(TRANSFORM imports REPLACE "^__imp_" "")
    list(REMOVE_DUPLICATES imports)
    list(SORT imports)
    list(JOIN imports "\n" exports)
    set(def ${CMAKE_BINARY_DIR}/delay/${name}.def)
    set(lib ${CMAKE_BINARY_DIR}/delay/lib${name}_delay.a)
    file(WRITE ${def}.new "LIBRARY ${name}.dll\nEXPORTS\n${exports}\n")
    file(COPY_FILE ${def}.new ${def} ONLY_IF_DIFFERENT)
    file(REMOVE ${def}.new)
    if(NOT EXISTS ${lib} OR ${def} IS_NEWER_THAN ${lib})
      execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${name}.dll --output-delaylib ${lib}
                      RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cannot make the delay-import library for ${name}")
      endif()
    endif()
    list(APPEND result ${lib})
  endforeach()
  list(APPEND result delayimp)
  set(${out} ${result} PARENT_SCOPE)
endfunction()
