# The checks of the game's title and the version (cmake/title_and_version.cmake),
# which refuse at configure time what the generated files could not hold.
# Script mode can include them too (tests/scripts/title_and_version_test.py).

# A bracket expression of the bytes first to last, made of the bytes
# themselves (CMake's regular expressions have no escapes for them).
function(gs_byte_range out first last)
  string(ASCII ${first} first_byte)
  string(ASCII ${last} last_byte)
  set(${out} "[${first_byte}-${last_byte}]" PARENT_SCOPE)
endfunction()

# Fails unless text is well-formed UTF-8 of printable characters without
# a double quote or a backslash: a title that goes as it is into a C++ wide
# literal, and on screen as the player reads it.
function(gs_check_caption_text setting text)
  if(text STREQUAL "")
    message(FATAL_ERROR "${setting} is empty; give the game's title")
  endif()
  string(FIND "${text}" "\"" quote)
  string(FIND "${text}" "\\" backslash)
  if(NOT quote EQUAL -1 OR NOT backslash EQUAL -1)
    message(FATAL_ERROR "${setting} ${text} holds a double quote or a backslash, which a title may not hold")
  endif()
  gs_byte_range(tail 128 191)
  gs_byte_range(after_c2 160 191)
  gs_byte_range(lead2 195 223)
  gs_byte_range(after_e0 160 191)
  gs_byte_range(lead3 225 236)
  gs_byte_range(after_ed 128 159)
  gs_byte_range(lead3_high 238 239)
  gs_byte_range(after_f0 144 191)
  gs_byte_range(lead4 241 243)
  gs_byte_range(after_f4 128 143)
  string(ASCII 194 c2)
  string(ASCII 224 e0)
  string(ASCII 237 ed)
  string(ASCII 240 f0)
  string(ASCII 244 f4)
  # Printable ASCII; two bytes but the C1 controls (C2 80 to C2 9F); three
  # and four bytes without overlong forms, surrogates or values beyond
  # U+10FFFF.
  string(CONCAT character
         "[ -~]|${c2}${after_c2}|${lead2}${tail}"
         "|${e0}${after_e0}${tail}|${lead3}${tail}${tail}|${ed}${after_ed}${tail}|${lead3_high}${tail}${tail}"
         "|${f0}${after_f0}${tail}${tail}|${lead4}${tail}${tail}${tail}|${f4}${after_f4}${tail}${tail}")
  if(NOT text MATCHES "^(${character})+$")
    message(FATAL_ERROR "${setting} holds a control character or bytes that are not UTF-8; "
                        "give the title in UTF-8, printable characters only")
  endif()
endfunction()

# Sets out to the version's four numbers joined by sep ("1.01" gives 1,1,0,0
# with ","), failing unless version is 1 to 4 dot-separated decimal numbers
# of 0 to 65535.
function(gs_version_numbers out version sep)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "GS_VERSION \"${version}\" is not 1 to 4 dot-separated decimal numbers (such as 1.01 or 2.3.0.17)")
  endif()
  string(REPLACE "." ";" parts "${version}")
  set(numbers)
  foreach(part IN LISTS parts)
    string(REGEX REPLACE "^0+([0-9])" "\\1" part "${part}")
    string(LENGTH "${part}" digits)
    if(digits GREATER 5 OR part GREATER 65535)
      message(FATAL_ERROR "GS_VERSION \"${version}\": ${part} is more than 65535, the largest number of a version")
    endif()
    list(APPEND numbers ${part})
  endforeach()
  list(LENGTH numbers count)
  while(count LESS 4)
    list(APPEND numbers 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN numbers "${sep}" joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
