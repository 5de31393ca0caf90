#!/usr/bin/env bash
# Fetches the bundled fonts from npm at pinned versions, checks each package
# against its pinned SHA-256, and turns the web fonts into TTF files (the PDF
# writer embeds TrueType). Result: .deps/fonts/*.ttf and the licence texts.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/.deps/fonts"
cache="$root/.deps/npm"
stamp="$out/.fetched-v1"
[[ -f "$stamp" ]] && exit 0

# package@version  sha256 of the npm tarball
pins=(
  "vazirmatn@33.0.3 9506e9e6a27e62b353c04a136c27de0cc3aa9e434658b45a6363f7c98c357090"
  "material-symbols@0.47.5 163ec5fe93c2c58d3b288394bf32dd3dc177f446b453f4e7b27b2afb10d8124f"
  "@fontsource/titillium-web@5.3.0 5fc8c4f850e693046d88a7a4a34236aaadae6713b79547cb5680ff3c2e08b45b"
  "@fontsource/jetbrains-mono@5.3.1 c9b170431b710b6b45b9753fff28d00aeffd16f5985767862060ad8c93caffcd"
)

rm -rf "$out" && mkdir -p "$out/licenses" "$cache"
for pin in "${pins[@]}"; do
  read -r spec sum <<<"$pin"
  name="${spec%@*}"
  version="${spec##*@}"
  file="$cache/$(echo "${name#@}" | tr '/' '-')-$version.tgz"
  if [[ ! -f "$file" ]] || ! echo "$sum  $file" | sha256sum -c --quiet - 2>/dev/null; then
    echo "fonts: fetching $spec"
    (cd "$cache" && npm pack "$spec" --silent >/dev/null)
  fi
  if ! echo "$sum  $file" | sha256sum -c --quiet -; then
    echo "fonts: $spec does not match its pinned checksum; refusing it" >&2
    exit 1
  fi
  dir="$cache/$(basename "$file" .tgz)"
  rm -rf "$dir" && mkdir -p "$dir" && tar xzf "$file" -C "$dir"
done

vaz="$cache/vazirmatn-33.0.3/package"
for w in Light Regular Medium Bold; do
  cp "$vaz/fonts/ttf/Vazirmatn-$w.ttf" "$out/"
  cp "$vaz/misc/Farsi-Digits/fonts/ttf/Vazirmatn-FD-$w.ttf" "$out/"
done
cp "$vaz/OFL.txt" "$out/licenses/Vazirmatn-OFL.txt"

decompress() { # woff2 file, target ttf name
  local tmp
  tmp="$(mktemp -d)"
  cp "$1" "$tmp/font.woff2"
  woff2_decompress "$tmp/font.woff2" >/dev/null
  mv "$tmp/font.ttf" "$out/$2"
  rm -rf "$tmp"
}
sym="$cache/material-symbols-0.47.5/package"
decompress "$sym/material-symbols-rounded.woff2" MaterialSymbolsRounded.ttf
cp "$sym/LICENSE" "$out/licenses/MaterialSymbols-Apache-2.0.txt"

tit="$cache/fontsource-titillium-web-5.3.0/package"
decompress "$tit/files/titillium-web-latin-400-normal.woff2" TitilliumWeb-Regular.ttf
decompress "$tit/files/titillium-web-latin-600-normal.woff2" TitilliumWeb-SemiBold.ttf
decompress "$tit/files/titillium-web-latin-700-normal.woff2" TitilliumWeb-Bold.ttf
cp "$tit/LICENSE" "$out/licenses/TitilliumWeb-OFL.txt"

jbm="$cache/fontsource-jetbrains-mono-5.3.1/package"
decompress "$jbm/files/jetbrains-mono-latin-400-normal.woff2" JetBrainsMono-Regular.ttf
decompress "$jbm/files/jetbrains-mono-latin-700-normal.woff2" JetBrainsMono-Bold.ttf
cp "$jbm/LICENSE" "$out/licenses/JetBrainsMono-OFL.txt"

touch "$stamp"
echo "fonts: ready in $out"
