#!/usr/bin/env bash
# Installs the Debian 12 packages the build and tests need, only those missing.
# Extra package names may be passed as arguments (the benchmark script asks for its own).
set -euo pipefail
pkgs=(g++ make cmake pkgconf ninja-build
      libcrypto++-dev librhash-dev libisal-dev  # the digest code
      libb2-dev libxxhash-dev                   # BLAKE2 with SIMD, XXH3/XXH128
      librust-blake3-dev  # BLAKE3's official C and assembly sources, built at build time
      libssl-dev zlib1g-dev libdeflate-dev      # digest code only timed and tested against it
      libgtest-dev libgmock-dev libbenchmark-dev
      rhash  # checks the SFV files the export tests write (coreutils checks the sum files)
      b3sum xxhash xz-utils  # peers the tests check digests and lists against
      qt6-base-dev fonts-dejavu-core gettext
      clang-format  # the test command checks the house style
      # The package test: cpack's dependency list, the Debian checker, the desktop validators
      # and the man page renderer.
      dpkg-dev lintian desktop-file-utils appstream man-db
      "$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
