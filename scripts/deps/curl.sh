# Builds the Windows curl.exe that the download tests run (never shipped with the launcher):
# mbedtls and then a static curl from Debian's source packages, into build/deps/curl.
# Sourced by scripts/setup-deps. A curl.exe already built is kept.
# shellcheck shell=bash

# cross_cmake_build SRC WORK PREFIX TARGET [CMAKE_ARGS...]: configures SRC for mingw in a fresh
# WORK folder and builds TARGET ("all" for everything); on failure shows the end of the log.
cross_cmake_build() {
  local src=$1 work=$2 prefix=$3 target=$4
  shift 4
  rm -rf "$work" && mkdir -p "$work"
  cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$TAMRIX_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$work/configure.log" 2>&1 \
    || { tail -30 "$work/configure.log"; exit 1; }
  cmake --build "$work" -j "$(nproc)" --target "$target" >"$work/make.log" 2>&1 \
    || { tail -30 "$work/make.log"; exit 1; }
}

build_mbedtls() {
  local prefix="$TAMRIX_DEPS/mbedtls"
  [ -f "$prefix/lib/libmbedtls.a" ] && return 0
  local src
  src=$(debian_source mbedtls)
  log "building mbedtls for mingw from $(basename "$src")"
  local work="$TAMRIX_DEPS/work/mbedtls"
  cross_cmake_build "$src" "$work" "$prefix" all \
    -DENABLE_TESTING=OFF -DENABLE_PROGRAMS=OFF \
    -DUSE_SHARED_MBEDTLS_LIBRARY=OFF -DUSE_STATIC_MBEDTLS_LIBRARY=ON -DMBEDTLS_FATAL_WARNINGS=OFF
  cmake --install "$work" >>"$work/make.log" 2>&1
  [ -f "$prefix/lib/libmbedtls.a" ] || die "mbedtls was not installed"
}

build_curl() {
  local prefix="$TAMRIX_DEPS/curl"
  [ -f "$prefix/bin/curl.exe" ] && return 0
  build_mbedtls
  local src tls="$TAMRIX_DEPS/mbedtls"
  src=$(debian_source curl)
  log "building curl.exe for mingw from $(basename "$src")"
  local work="$TAMRIX_DEPS/work/curl"
  # TLS through mbedtls only: the tests' CA comes from CURL_CA_BUNDLE, never a system store.
  cross_cmake_build "$src" "$work" "$prefix" curl \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=ON \
    -DCURL_USE_MBEDTLS=ON -DCURL_USE_SCHANNEL=OFF -DCURL_USE_OPENSSL=OFF \
    -DMBEDTLS_INCLUDE_DIRS="$tls/include" \
    -DMBEDTLS_LIBRARY="$tls/lib/libmbedtls.a" \
    -DMBEDX509_LIBRARY="$tls/lib/libmbedx509.a" \
    -DMBEDCRYPTO_LIBRARY="$tls/lib/libmbedcrypto.a" \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF \
    -DBUILD_TESTING=OFF -DCMAKE_EXE_LINKER_FLAGS=-static
  mkdir -p "$prefix/bin"
  cp "$work/src/curl.exe" "$prefix/bin/curl.exe.new" && mv "$prefix/bin/curl.exe.new" "$prefix/bin/curl.exe"
}

# Several work trees may run scripts/test at once: one builds, the others wait for it.
(
  flock 9
  build_curl
) 9>"$TAMRIX_DEPS/curl.lock"
