# Runs the outline-text example with FONT (DejaVu Sans) into OUTPUT and
# checks its picture: a PNG of 560 x 280, white at its corners, and the
# heading's T in the heading colour (200, 60, 40) = c83c28 where the font's
# outline covers whole pixels: DejaVu Sans's T at 40 pixels from the pen
# (16, 50) has its bar from y = 20.84 to 24.6 across x = 16.1 .. 40.0 and its
# stem over x = 26.4 .. 30.1, so pixels (30, 22) and (28, 40) are inside
# and (20, 26), below the bar and left of the stem, is outside.
include(${CMAKE_CURRENT_LIST_DIR}/png_pixels.cmake)
if(NOT EXISTS "${FONT}")
  message(FATAL_ERROR "the font ${FONT} is missing: install fonts-dejavu-core or set TUK_TEST_FONT")
endif()
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${PROGRAM} ${FONT} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "outline_text exited with ${status}")
endif()
png_expect_size(${OUTPUT} 560 280)
png_expect(${OUTPUT} 560 0 0 ffffff "top left corner")
png_expect(${OUTPUT} 560 559 279 ffffff "bottom right corner")
png_expect(${OUTPUT} 560 30 22 c83c28 "the bar of the T")
png_expect(${OUTPUT} 560 28 40 c83c28 "the stem of the T")
png_expect(${OUTPUT} 560 20 26 ffffff "below the bar of the T, left of its stem")
