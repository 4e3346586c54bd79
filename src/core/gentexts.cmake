# Turns the UI text table (texts.json) into a C++ source with one compiled-in
# row per filled text id. Run at build time:
#   cmake -DTEXTS_JSON=<texts.json> -DTEXTS_CPP=<output .cpp> -P gentexts.cmake
# Every text becomes a plain UTF-8 string literal; backslashes, quotes and
# control characters are escaped so the text arrives unchanged.

if(NOT TEXTS_JSON OR NOT TEXTS_CPP)
  message(FATAL_ERROR "gentexts.cmake: TEXTS_JSON and TEXTS_CPP must be given")
endif()

file(READ "${TEXTS_JSON}" doc)
string(JSON count ERROR_VARIABLE err LENGTH "${doc}")
if(err)
  message(FATAL_ERROR "gentexts.cmake: ${TEXTS_JSON} is not a JSON array: ${err}")
endif()

function(to_literal text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  # "??" could start a trigraph in older language modes.
  string(REPLACE "??" "?\"\"?" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(body "")
set(seen "")
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last})
  string(JSON row GET "${doc}" ${i})
  string(JSON id GET "${row}" id)
  if(NOT id MATCHES "^[0-9]+$" OR id GREATER 2047)
    message(FATAL_ERROR "gentexts.cmake: row ${i} has a bad id '${id}'")
  endif()
  if(";${seen};" MATCHES ";${id};")
    message(FATAL_ERROR "gentexts.cmake: text id ${id} appears twice")
  endif()
  list(APPEND seen ${id})
  set(cols "")
  foreach(lang zh en tw ja)
    string(JSON t ERROR_VARIABLE err GET "${row}" ${lang})
    if(err)
      message(FATAL_ERROR "gentexts.cmake: text id ${id} has no '${lang}' text")
    endif()
    to_literal("${t}" lit)
    string(APPEND cols " ${lit},")
  endforeach()
  string(APPEND body "    {${id}, {${cols}}},\n")
endforeach()

set(out "// Generated from texts.json by gentexts.cmake. Do not edit.\n")
string(APPEND out "#include \"core/textstable.h\"\n\n")
string(APPEND out "const UiTextRow kUiTexts[] = {\n${body}};\n\n")
string(APPEND out "const int kUiTextCount = ${count};\n")

# Rewrite only on change so an unchanged table does not recompile.
if(EXISTS "${TEXTS_CPP}")
  file(READ "${TEXTS_CPP}" old)
  if(old STREQUAL out)
    return()
  endif()
endif()
file(WRITE "${TEXTS_CPP}" "${out}")
