# Script mode (cmake -P): writes a .cpp that holds a text file as a raw string.
#   -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name>
file(READ "${INPUT}" content)
# Pick a raw-string delimiter whose closing sequence does not occur in the text.
set(n 0)
set(delim "vornel")
string(FIND "${content}" ")${delim}\"" hit)
while(NOT hit EQUAL -1)
  math(EXPR n "${n} + 1")
  set(delim "vornel${n}")
  string(FIND "${content}" ")${delim}\"" hit)
endwhile()
set(text "// Generated from ${INPUT}; do not edit.\nnamespace vornel {\nextern const char ${SYMBOL}[];\nconst char ${SYMBOL}[] = R\"${delim}(${content})${delim}\";\n}  // namespace vornel\n")
# Rewrite only on change, so dependants are not rebuilt for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
