#!/usr/bin/env bash
# Regenerates src/auth/PhoneCountries.cpp, the table of telephone countries,
# from Debian's libphonenumber and ICU. Needed only when the table is renewed:
#   apt-get install libphonenumber-dev libicu-dev
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

version="$(dpkg-query -W -f='${Version}' libphonenumber-dev)"
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -Wall -Wextra -DLIBPHONENUMBER_VERSION_STRING="\"${version}\"" \
  "$root/scripts/countries/gen_countries.cpp" -o "$work/gen_countries" \
  -lphonenumber $(pkg-config --cflags --libs icu-uc icu-i18n)
"$work/gen_countries" > "$work/PhoneCountries.cpp"
mv "$work/PhoneCountries.cpp" "$root/src/auth/PhoneCountries.cpp"
echo "wrote src/auth/PhoneCountries.cpp"
