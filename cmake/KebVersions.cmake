# Every version number of the tree, in one place. The Debian packages carry the version
# of what they hold (tools/package.sh).
set(KEB_VERSION 1.0.0)           # the product's release: project(kelpkg) and kelpkg-dev
set(KEB_KELBAPI_VERSION 1.4.0)   # kelbapi's pkg-config and CMake version (its soname: kelbapi.so.1.4.0)
set(KEB_KELDATA_VERSION 1.2.0)   # keldata's pkg-config and CMake version (its soname: keldata.so.)
set(KEB_PKGBUILD_VERSION 1.1.0)  # pkgbuild --version
set(KEB_BIOSCLI_VERSION 1.0.0)   # bioscli --version
