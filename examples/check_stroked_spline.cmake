# Runs the example and checks its picture: a PPM header of 400 x 200, white
# in a corner, and the stroke's blue where the spline passes its first
# point.
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${PROGRAM} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "stroked_spline exited with ${status}")
endif()
file(READ ${OUTPUT} header LIMIT 15)
if(NOT header STREQUAL "P6\n400 200\n255\n")
  message(FATAL_ERROR "unexpected PPM header: ${header}")
endif()
file(SIZE ${OUTPUT} size)
if(NOT size EQUAL 240015)
  message(FATAL_ERROR "PPM has ${size} bytes, not 240015")
endif()
# Pixel (x, y) starts at byte 15 + 3 * (y * 400 + x).
function(pixel x y out)
  math(EXPR offset "15 + 3 * (${y} * 400 + ${x})")
  file(READ ${OUTPUT} bytes OFFSET ${offset} LIMIT 3 HEX)
  set(${out} ${bytes} PARENT_SCOPE)
endfunction()
pixel(5 5 corner)
if(NOT corner STREQUAL "ffffff")
  message(FATAL_ERROR "corner is ${corner}, not white")
endif()
# rgba_d (0.1, 0.3, 0.8, 0.8) is rgba8 (26, 77, 204, 204); fully covered over
# white each channel becomes 255 + floor((v - 255) * 204 / 256): (72, 113, 214).
pixel(30 150 start)
if(NOT start STREQUAL "4871d6")
  message(FATAL_ERROR "start of the stroke is ${start}")
endif()
