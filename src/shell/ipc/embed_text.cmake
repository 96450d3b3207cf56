# Turns a text file into a C++ raw string literal: cmake -DIN=... -DOUT=... -P
file(READ "${IN}" text)
string(FIND "${text}" ")tallowick\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw string delimiter")
endif()
file(WRITE "${OUT}.tmp" "R\"tallowick(${text})tallowick\"\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
