# Runs the example and checks its picture: a PNG of 320 x 200 with alpha,
# transparent in a corner, and each disc's straight colour at half opacity
# where it lies alone: (230, 30, 30, 128) premultiplied to (115, 15, 15)
# reads back as (229, 30, 30, 128).
include(${CMAKE_CURRENT_LIST_DIR}/png_pixels.cmake)
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${PROGRAM} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "transparent_png exited with ${status}")
endif()
png_expect_size(${OUTPUT} 320 200)
png_expect_rgba(${OUTPUT} 5 5 00000000 "corner")
png_expect_rgba(${OUTPUT} 120 60 e51e1e80 "the red disc alone")
png_expect_rgba(${OUTPUT} 200 60 1ec71e80 "the green disc alone")
png_expect_rgba(${OUTPUT} 160 150 1e3ce580 "the blue disc alone")
