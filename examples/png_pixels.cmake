# Reads pixels of the PNG files the examples write, through the png_probe
# program (PNG_PROBE, built on the PNG component). Included by the example
# checks.

# png_expect_size(FILE WIDTH HEIGHT): the file is a PNG of that size.
function(png_expect_size file width height)
  execute_process(COMMAND ${PNG_PROBE} ${file} OUTPUT_VARIABLE size ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${file} cannot be read: ${error}")
  endif()
  if(NOT size STREQUAL "${width} ${height}")
    message(FATAL_ERROR "${file} is ${size} pixels, not ${width} ${height}")
  endif()
endfunction()

# png_pixel_rgba(FILE X Y OUT): OUT is pixel (X, Y) as eight hex digits RRGGBBAA.
function(png_pixel_rgba file x y out)
  execute_process(COMMAND ${PNG_PROBE} ${file} ${x} ${y} OUTPUT_VARIABLE bytes ERROR_VARIABLE error
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${file}: pixel (${x}, ${y}) cannot be read: ${error}")
  endif()
  set(${out} ${bytes} PARENT_SCOPE)
endfunction()

# png_expect(FILE WIDTH X Y RRGGBB WHAT): fails naming WHAT unless pixel
# (X, Y) is opaque and has that colour (WIDTH is kept for the callers).
function(png_expect file width x y want what)
  png_pixel_rgba(${file} ${x} ${y} got)
  if(NOT got STREQUAL "${want}ff")
    message(FATAL_ERROR "${file}: ${what}: pixel (${x}, ${y}) is ${got}, not ${want}ff")
  endif()
endfunction()

# png_expect_rgba(FILE X Y RRGGBBAA WHAT): the same with an opacity.
function(png_expect_rgba file x y want what)
  png_pixel_rgba(${file} ${x} ${y} got)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${file}: ${what}: pixel (${x}, ${y}) is ${got}, not ${want}")
  endif()
endfunction()
