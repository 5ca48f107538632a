# The game's title and the program's version, the build settings that let a
# publisher name the game. The main window's caption is the title, " Ver" and
# the version as written; the version resource carries the version's numbers.
# They go into generated/app/window_caption_setting.h (a wide literal) and
# generated/app/version_resource_setting.h (defines for game_starter.rc).
# Values that those files could not hold as they are, are refused here.
include(${CMAKE_CURRENT_LIST_DIR}/title_and_version_checks.cmake)
set(GS_WINDOW_TITLE "「ヴェルクトラ」ゲームスターター" CACHE STRING
    "The game's title, shown in the main window's caption before \" Ver\" and the version")
set(GS_VERSION "1.01" CACHE STRING
    "The program's version: 1 to 4 dot-separated decimal numbers, each 0 to 65535 (1.01, 2.3.0.17)")

gs_check_caption_text(GS_WINDOW_TITLE "${GS_WINDOW_TITLE}")
gs_version_numbers(gs_version_numbers "${GS_VERSION}" ",")
gs_version_numbers(gs_version_numbers_text "${GS_VERSION}" ".")
configure_file(${CMAKE_SOURCE_DIR}/app/window_caption_setting.h.in
               ${CMAKE_BINARY_DIR}/generated/app/window_caption_setting.h @ONLY)
# Ninja does not follow the resource compiler's includes: the targets that
# compile game_starter.rc name this header as a dependency of it.
set(GS_VERSION_RESOURCE_HEADER ${CMAKE_BINARY_DIR}/generated/app/version_resource_setting.h)
configure_file(${CMAKE_SOURCE_DIR}/app/version_resource_setting.h.in ${GS_VERSION_RESOURCE_HEADER} @ONLY)
