# Runs the gallery into OUTPUT_DIR and checks its pictures: each a PNG of
# 480 x 240, and at places whose cover follows from the geometry alone,
# the opaque stroke colour (200, 60, 40) = c83c28 or the white background.
include(${CMAKE_CURRENT_LIST_DIR}/png_pixels.cmake)
file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR})
execute_process(COMMAND ${PROGRAM} ${OUTPUT_DIR} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gallery exited with ${status}")
endif()
foreach(name joins caps arcs curves text spline paths)
  png_expect_size(${OUTPUT_DIR}/${name}.png 480 240)
  png_expect(${OUTPUT_DIR}/${name}.png 480 470 2 ffffff "${name}: top right corner")
endforeach()

# Caps: lines from x = 140 to 400, 30 wide, at y = 60, 130, 200. Pixel
# (405, y + 5) lies past the end: a butt cap leaves it white, a square cap
# (15 beyond the end) and a round one (its corner is 7.1 from the end
# point) cover it. Pixel (412, y + 12) is inside the square cap but at
# least 17 from the end point, outside the round cap of radius 15.
set(caps ${OUTPUT_DIR}/caps.png)
png_expect(${caps} 480 395 65 c83c28 "butt: inside the line")
png_expect(${caps} 480 405 65 ffffff "butt: past the end")
png_expect(${caps} 480 412 72 ffffff "butt: past the end")
png_expect(${caps} 480 405 135 c83c28 "square cap")
png_expect(${caps} 480 412 142 c83c28 "square cap")
png_expect(${caps} 480 405 205 c83c28 "round cap")
png_expect(${caps} 480 412 212 ffffff "round cap, outside its radius")

# Joins: each zig-zag turns a right angle at (x + 10, 120), x = 20 + 115 i,
# with a half width of 9. The miter's outer corner fills the square up to
# (x + 1, 111); a round or bevel join leaves pixel (x + 1, 111) white, its
# nearest point (x + 2, 112) being 11.3 from the vertex.
set(joins ${OUTPUT_DIR}/joins.png)
png_expect(${joins} 480 21 111 c83c28 "miter: outer corner")
png_expect(${joins} 480 136 111 c83c28 "miter_bevel: outer corner")
png_expect(${joins} 480 251 111 ffffff "round: outside the corner")
png_expect(${joins} 480 366 111 ffffff "bevel: outside the corner")

# Operators: 28 cells of 120 x 136 in 7 columns. In each cell the
# destination square covers 14..78 and the source circle has its centre at
# (74, 74), radius 34. The square alone, (20, 20), keeps the destination in
# every cell: straight (20, 120, 230, 220), stored premultiplied as
# (17, 104, 198, 220), reads back as (20, 121, 230, 220). The cell's far
# corner (115, 5) stays transparent whatever the operator: only covered
# pixels are touched, so even clear and src leave both places alone. At (70, 70),
# inside both, clear leaves nothing, src the source (250, 150, 20, 200),
# dst the destination; at (100, 100), the circle alone, src_in and
# dst_atop leave nothing.
set(operators ${OUTPUT_DIR}/operators.png)
png_expect_size(${operators} 840 544)
foreach(op RANGE 27)
  math(EXPR x "${op} % 7 * 120")
  math(EXPR y "${op} / 7 * 136")
  math(EXPR square_x "${x} + 20")
  math(EXPR square_y "${y} + 20")
  math(EXPR corner_x "${x} + 115")
  math(EXPR corner_y "${y} + 5")
  png_expect_rgba(${operators} ${square_x} ${square_y} 1479e6dc "operator ${op}: the square alone")
  png_expect_rgba(${operators} ${corner_x} ${corner_y} 00000000 "operator ${op}: the empty corner")
endforeach()
png_expect_rgba(${operators} 70 70 00000000 "clear: inside both")
png_expect_rgba(${operators} 190 70 fa9614c8 "src: inside both")
png_expect_rgba(${operators} 310 70 1479e6dc "dst: inside both")
png_expect_rgba(${operators} 700 100 00000000 "src_in: the circle alone")
png_expect_rgba(${operators} 460 236 00000000 "dst_atop: the circle alone")
# Paths: dashes 20 on, 10 off from x = 20 along y = 30 (8 wide, butt caps);
# dots of radius 5 every 16 from x = 20 along y = 60; a filled ellipse of
# radii 50, 25 around (300, 45); a rounded rectangle (250, 175)-(340, 225)
# with a square corner at (250, 175) and radius 24 at (340, 225), whose
# pixel (338, 223) lies 31.8 from the arc's centre (316, 201); the gear
# icon's hole of radius 16.2 around (412, 64), its body 25 to the right; a
# 40-wide square with radii 30, normalised to 20: a circle stroked 4 wide
# around (380, 200).
set(paths ${OUTPUT_DIR}/paths.png)
png_expect(${paths} 480 25 30 c83c28 "paths: inside the first dash")
png_expect(${paths} 480 44 30 ffffff "paths: in the first gap")
png_expect(${paths} 480 36 60 c83c28 "paths: the second dot")
png_expect(${paths} 480 44 60 ffffff "paths: between dots")
png_expect(${paths} 480 300 45 c83c28 "paths: inside the ellipse")
png_expect(${paths} 480 300 15 ffffff "paths: above the ellipse")
png_expect(${paths} 480 251 176 c83c28 "paths: the square corner")
png_expect(${paths} 480 338 223 ffffff "paths: outside the round corner")
png_expect(${paths} 480 412 64 ffffff "paths: the gear's hole")
png_expect(${paths} 480 437 64 c83c28 "paths: the gear's body")
png_expect(${paths} 480 380 200 ffffff "paths: inside the normalised circle")
png_expect(${paths} 480 380 180 008cdc "paths: on the normalised circle")
png_expect(${paths} 480 362 182 ffffff "paths: outside the normalised circle's corner")
