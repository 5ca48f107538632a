# Release builds: the executables a publisher ships are stripped, and their
# debug information goes to a file beside each (game_starter.exe.debug), which
# the stripped file names in its .gnu_debuglink section, so that a debugger
# finds it when it lies in the same folder.
option(GS_SEPARATE_DEBUG_INFO
       "Strip the program and the publishers' tools, keeping their debug information in <name>.debug beside them" OFF)
if(GS_SEPARATE_DEBUG_INFO)
  # Whatever the build type, there is debug information to keep.
  add_compile_options(-g)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "GS_SEPARATE_DEBUG_INFO needs objcopy (binutils) for this compiler")
  endif()
endif()

# gs_separate_debug_info(<target>): with GS_SEPARATE_DEBUG_INFO, moves the
# debug information of <target>'s executable into <executable>.debug after
# every link.
function(gs_separate_debug_info target)
  if(NOT GS_SEPARATE_DEBUG_INFO)
    return()
  endif()
  set(executable $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${executable} ${executable}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${executable}.debug ${executable}
    COMMENT "Separating the debug information of ${target}"
    VERBATIM)
endfunction()
