# Writes one embedded file as a C++ byte array (run by pellimore_embed at build time).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from ${INPUT}; do not edit.\n#include \"${HEADER}\"\n\nnamespace {\nconst unsigned char Bytes[${size} + 1] = {\n${bytes}0};\n}\n\nconst TEmbeddedFile ${SYMBOL} = {Bytes, ${size}};\n")
