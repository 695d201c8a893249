# Runs the example and checks its picture: a PNG of 400 x 200, white in a
# corner, and the stroke's blue where the spline passes its first point.
include(${CMAKE_CURRENT_LIST_DIR}/png_pixels.cmake)
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${PROGRAM} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "stroked_spline exited with ${status}")
endif()
png_expect_size(${OUTPUT} 400 200)
png_expect(${OUTPUT} 400 5 5 ffffff "corner")
# rgba_d (0.1, 0.3, 0.8, 0.8) is rgba8 (26, 77, 204, 204); fully covered over
# white each channel becomes 255 + floor((v - 255) * 204 / 256): (72, 113, 214).
png_expect(${OUTPUT} 400 30 150 4871d6 "start of the stroke")
