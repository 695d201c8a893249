# Reads pixels of the PNG files that examples/png_file.h writes: one IDAT
# chunk right after IHDR, holding a 2-byte zlib header and then one stored
# deflate block per row (5 bytes of block header, the filter byte and R, G,
# B per pixel). Included by the example checks.

# png_expect_size(FILE WIDTH HEIGHT): the file has the size of such a PNG.
function(png_expect_size file width height)
  # signature 8, IHDR 25, IDAT 12 + 2 + rows + 4 (Adler-32), IEND 12
  math(EXPR expected "8 + 25 + 12 + 2 + ${height} * (6 + 3 * ${width}) + 4 + 12")
  file(SIZE ${file} size)
  if(NOT size EQUAL expected)
    message(FATAL_ERROR "${file} has ${size} bytes, not ${expected}")
  endif()
  file(READ ${file} signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${file} does not start with the PNG signature")
  endif()
endfunction()

# png_pixel(FILE WIDTH X Y OUT): OUT is pixel (X, Y) as six hex digits RRGGBB.
function(png_pixel file width x y out)
  math(EXPR offset "8 + 25 + 8 + 2 + ${y} * (6 + 3 * ${width}) + 6 + 3 * ${x}")
  file(READ ${file} bytes OFFSET ${offset} LIMIT 3 HEX)
  set(${out} ${bytes} PARENT_SCOPE)
endfunction()

# png_expect(FILE WIDTH X Y RRGGBB WHAT): fails naming WHAT unless pixel
# (X, Y) has that colour.
function(png_expect file width x y want what)
  png_pixel(${file} ${width} ${x} ${y} got)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${file}: ${what}: pixel (${x}, ${y}) is ${got}, not ${want}")
  endif()
endfunction()
