# Fails the docs target on Doxygen's warnings, except those that only say a
# member of the layer (ui/) has no documentation: every public name of the
# dialog module is documented, and so is every class of the layer.
#   cmake -DLOG=doxygen-warnings.log -DSOURCE_DIR=<source> -DOUTPUT=<html dir> -P CheckWarnings.cmake
file(STRINGS "${LOG}" lines)
set(errors "")
set(keep FALSE)
foreach(line IN LISTS lines)
  # A warning starts with its file; the lines after it belong to it.
  if(NOT line MATCHES "^(.+):[0-9]+: (warning|error): (.*)$")
    if(keep)
      list(POP_BACK errors last)
      list(APPEND errors "${last}\n${line}")
    endif()
    continue()
  endif()
  set(file "${CMAKE_MATCH_1}")
  set(text "${CMAKE_MATCH_3}")
  if(file MATCHES "^${SOURCE_DIR}/ui/" AND text MATCHES "^Member .* is not documented")
    set(keep FALSE)
  else()
    list(APPEND errors "${line}")
    set(keep TRUE)
  endif()
endforeach()
if(errors)
  # Doxygen reports some names twice.
  list(REMOVE_DUPLICATES errors)
  list(JOIN errors "\n" errors)
  # NOTICE prints the lines as they are; the error says what to do.
  message(NOTICE "${errors}")
  message(FATAL_ERROR "The API reference is incomplete: document the names above in their "
    "headers (/// before a declaration, ///< after it).")
endif()
message(STATUS "API reference: no warning; ${OUTPUT}/index.html")
