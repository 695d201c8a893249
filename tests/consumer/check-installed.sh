#!/usr/bin/env bash
# Installs the build tree BUILD into STAGE and builds programs of a user's
# against it in OUT: through the package config (consumer_cmake, and the
# examples and the shell under strict warning flags) and through pkg-config.
# KIND, static or shared, is what the libraries must be.
#
#     check-installed.sh BUILD STAGE OUT static|shared
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=$1 out=$3 kind=$4
fail() { echo "installed package ($kind): $*" >&2; exit 1; }
# The prefix is absolute, as a user's is: the pkg-config files name it.
mkdir -p "$2"
stage=$(cd "$2" && pwd)

rm -rf "$stage" "$out"
cmake --install "$build" --prefix "$stage" >"$build/install.log"
libdir=$(cd "$(dirname "$(find "$stage" -name tuk.pc | head -n 1)")/.." && pwd)

# Every installed pkg-config file names plain absolute paths inside the
# prefix that exist (no lib/pkgconfig/../.., which breaks under a two-level
# library folder and reads badly in a compiler's messages).
export PKG_CONFIG_PATH=$libdir/pkgconfig
for pc in "$libdir"/pkgconfig/*.pc; do
    module=$(basename "$pc" .pc)
    for path in $(pkg-config --variable=prefix "$module") $(pkg-config --variable=libdir "$module") \
                $(pkg-config --variable=includedir "$module"); do
        case $path in
            "$stage" | "$stage"/*) ;;
            *) fail "$module.pc names $path, outside the prefix $stage (fill its prefix with @TUK_PC_PREFIX@ through tuk_install_pkgconfig() of cmake/tuk_pkgconfig.cmake)" ;;
        esac
        case $path/ in
            */../* | */./* | *//*) fail "$module.pc names $path, which is not normalised (fill its prefix with @TUK_PC_PREFIX@ through tuk_install_pkgconfig() of cmake/tuk_pkgconfig.cmake)" ;;
        esac
        [ -d "$path" ] || fail "$module.pc names $path, which is not installed"
    done
done

# A user's bin/ gets nothing from the library.
[ ! -e "$stage/bin/smooth_freehand" ] || fail "the demo was installed as bin/smooth_freehand"
# pkg-config gives the header paths, not a language standard.
if grep -q -- '-std=' "$libdir/pkgconfig/tuk.pc"; then fail "tuk.pc sets the language standard"; fi

case $kind in
    static) [ -f "$libdir/libtuk.a" ] || fail "no libtuk.a" ;;
    shared)
        [ -f "$libdir/libtuk.so" ] || fail "no libtuk.so"
        soname=$(readelf -d "$libdir/libtuk.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
        [ -n "$soname" ] && [ -e "$libdir/$soname" ] || fail "libtuk.so has no installed soname ($soname)"
        # Exported on purpose: namespace tuk and its classes' type
        # information and virtual tables; nothing of the standard library.
        stray=$(nm -D --defined-only "$libdir/libtuk.so" | awk '{print $3}' | c++filt |
                grep -v -E '^(tuk::|(typeinfo|typeinfo name|vtable) for tuk::)' || true)
        [ -z "$stray" ] || fail "libtuk.so exports symbols outside namespace tuk: $(echo "$stray" | head -n 5)"
        ;;
esac

cmake -S tests/consumer -B "$out" -DCMAKE_PREFIX_PATH="$stage" >"$out.configure.log" 2>&1 ||
    { cat "$out.configure.log" >&2; fail "configuring the consumer failed"; }
cmake --build "$out" -j "${TUK_JOBS:-$(nproc 2>/dev/null || echo 2)}" >"$out.build.log" 2>&1 ||
    { grep -E 'error|warning' "$out.build.log" | head -n 40 >&2; fail "building the consumer failed"; }
if [ "$kind" = shared ]; then
    readelf -d "$out/consumer_cmake" | grep -q "NEEDED.*libtuk\.so" ||
        fail "consumer_cmake is not linked to libtuk.so"
fi
"$out/consumer_cmake" "  consumer through CMake ($kind)"
[ -x "$out/consumer_platform" ] && "$out/consumer_platform" | sed 's/^/  /'

# shellcheck disable=SC2046
c++ -std=c++17 tests/consumer/consumer.cpp -o "$out/consumer_pkgconfig" $(pkg-config --cflags --libs tuk)
if [ "$kind" = shared ]; then
    # The two ways the README gives to run a program linked against the
    # shared library outside the loader's standard places: the library folder
    # named at run time, or written into the program (rpath), with no help
    # from the environment.
    LD_LIBRARY_PATH=$libdir "$out/consumer_pkgconfig" "  consumer through pkg-config ($kind, LD_LIBRARY_PATH)"
    # shellcheck disable=SC2046
    c++ -std=c++17 tests/consumer/consumer.cpp -o "$out/consumer_pkgconfig_rpath" \
        $(pkg-config --cflags --libs tuk) -Wl,-rpath,"$(pkg-config --variable=libdir tuk)"
    env -u LD_LIBRARY_PATH "$out/consumer_pkgconfig_rpath" "  consumer through pkg-config ($kind, rpath)" ||
        fail "a program linked with -Wl,-rpath,\$(pkg-config --variable=libdir tuk) does not start"
else
    "$out/consumer_pkgconfig" "  consumer through pkg-config ($kind)"
fi
[ -f "$libdir/pkgconfig/tuk-png.pc" ] || fail "no tuk-png.pc"
# shellcheck disable=SC2046
c++ -std=c++17 examples/transparent_png.cpp -o "$out/transparent_png_pkgconfig" \
    $(pkg-config --cflags --libs tuk-png) || fail "linking the PNG component through pkg-config failed"
LD_LIBRARY_PATH=$libdir "$out/transparent_png_pkgconfig" "$out/transparent_pkgconfig.png" ||
    fail "the PNG component linked through pkg-config did not write its picture"
echo "  transparent_png through pkg-config: wrote its picture"
if [ -f "$libdir/pkgconfig/tuk-freetype.pc" ]; then
    # shellcheck disable=SC2046
    c++ -std=c++17 examples/outline_text.cpp -o "$out/outline_text_pkgconfig" \
        $(pkg-config --cflags --libs tuk-freetype tuk-png) || fail "linking the outline-text example through pkg-config failed"
    echo "  outline_text through pkg-config: linked"
fi
if [ -f "$libdir/pkgconfig/tuk-platform.pc" ]; then
    # shellcheck disable=SC2046
    c++ -std=c++17 tests/consumer/consumer_platform.cpp -o "$out/consumer_platform_pkgconfig" \
        $(pkg-config --cflags --libs tuk-platform) || fail "linking the shell through pkg-config failed"
    echo "  consumer_platform through pkg-config: linked"
fi

# clang warns about other things than GCC does; the headers pass both.
if command -v clang++ >/dev/null 2>&1; then
    components=(tuk tuk-png)
    [ -f "$libdir/pkgconfig/tuk-freetype.pc" ] && components+=(tuk-freetype)
    for source in tests/consumer/consumer.cpp examples/*.cpp; do
        [ "$(basename "$source")" = outline_text.cpp ] && [ ${#components[@]} -lt 3 ] && continue
        # shellcheck disable=SC2046
        clang++ -std=c++17 -fsyntax-only -Wall -Wextra -Wshadow -Wconversion -Wpedantic \
            -Wold-style-cast -Wfloat-equal -Werror \
            $(pkg-config --cflags "${components[@]}") "$source" || fail "$source warns under clang's strict flags"
    done
fi
echo "  strict flags (-Wall -Wextra -Wshadow -Wconversion -Wpedantic -Wold-style-cast -Wfloat-equal, GCC's -Wuseless-cast): quiet"
