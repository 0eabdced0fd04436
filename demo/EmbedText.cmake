# Turns a text file into a C++ source defining it as one string constant:
#   cmake -DINPUT=in.txt -DOUTPUT=out.cpp -DNAMESPACE=A::B -DSYMBOL=kName -P EmbedText.cmake
file(READ "${INPUT}" text)
string(FIND "${text}" ")embed\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter )embed\"")
endif()
get_filename_component(name "${INPUT}" NAME)
set(source "// Generated from ${name}; edit that file instead.\n")
string(APPEND source "namespace ${NAMESPACE} {\n")
string(APPEND source "extern const char ${SYMBOL}[];\n")
string(APPEND source "const char ${SYMBOL}[] = R\"embed(${text})embed\";\n")
string(APPEND source "}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}" "${source}")
