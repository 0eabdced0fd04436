#!/usr/bin/env bash
# The documentation checker on a small tree of pages whose faults are known:
# it must name exactly those (and pass what GitHub resolves), then pass the
# tree once they are mended.
#   tests/docs/check-docs-test.sh PYTHON3 CHECK_DOCS_PY
set -euo pipefail
python="$1"
checker="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/docs" "$work/cmake" "$work/src" "$work/examples/one"
echo 'int main() {}' >"$work/src/main.cpp"

cat >"$work/cmake/Packaging.cmake" <<'EOF'
set(CPACK_DEBIAN_DIALOGS_PACKAGE_NAME libthing-dev)
set(CPACK_DEBIAN_DIALOGS_PACKAGE_DEPENDS
  "liba-dev, libb-dev (>= 1.2), libc-dev | libc-alt-dev")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME thing-tools)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "python3")
EOF

cat >"$work/README.md" <<'EOF'
# Thing

## The `ui/core` layer: é, ñ!
## Notes
## Notes

[fine](docs/guide.md) [folder](examples/one) [code line](src/main.cpp#L1)
[anchors](#the-uicore-layer-é-ñ) [second notes](#notes-1) [there](docs/guide.md#set-up-step-by-step)
[missing file](docs/nothing.md) [missing anchor](#notes-2) ![missing picture](docs/shot.png)
[outside](../elsewhere.md) [not markdown](src/main.cpp#main)
`[in a span](docs/nothing.md)`

```sh
[in a block](docs/nothing.md)
sudo apt-get install thing
```

As root, or with sudo: `sudo make install`.

<!-- debian-depends: libthing-dev -->
```sh
apt-get install g++ liba-dev libc-dev libc-alt-dev
```

[ref]: docs/missing-too.md
EOF

cat >"$work/docs/guide.md" <<'EOF'
Set-up, step by step
====================

<!-- debian-depends: libthing-dev -->
```
Depends: liba-dev, libb-dev, libc-dev | libc-alt-dev, libd-dev
```

<!-- debian-depends: nothing-dev -->
```
Depends: x
```

[back](../README.md#thing) [gone](../README.md#gone)
EOF

expected="$work/expected.txt"
cat >"$expected" <<'EOF'
README.md:9: no such file: docs/nothing.md
README.md:9: no heading for the anchor: #notes-2
README.md:9: no such file: docs/shot.png
README.md:10: link leaves the repository: ../elsewhere.md
README.md:10: an anchor into a page that is not Markdown: src/main.cpp#main
README.md:25: no such file: docs/missing-too.md
README.md:15: a command begins with sudo; say "as root, or with sudo" instead
README.md:18: a command begins with sudo; say "as root, or with sudo" instead
docs/guide.md:14: no heading for the anchor: ../README.md#gone
README.md:20: the command installs less than libthing-dev depends on: missing ['libb-dev']
docs/guide.md:4: the Depends of libthing-dev differ from cmake/Packaging.cmake: missing [], extra ['libd-dev']
docs/guide.md:9: cmake/Packaging.cmake gives nothing-dev no Depends list
README.md:1: no page shows the Depends of thing-tools (<!-- debian-depends: thing-tools -->)
EOF

status=0
"$python" "$checker" "$work" >"$work/got.txt" || status=$?
if [ "$status" -ne 1 ] || ! diff -u "$expected" "$work/got.txt"; then
  echo "FAILED: the checker's faults (exit status $status) are not the expected ones"
  exit 1
fi

# Mended, the same tree passes.
sed -i -e '/missing file/d' -e '/outside/d' -e '/^\[ref\]/d' -e '/^sudo /d' -e 's/`sudo make install`/`make install`/' \
  -e 's/libc-alt-dev$/libc-alt-dev libb-dev/' "$work/README.md"
printf '<!-- debian-depends: thing-tools -->\n```\nDepends: python3\n```\n' >>"$work/README.md"
sed -i -e 's/, libd-dev//' -e '/nothing-dev/,+3d' -e 's/ \[gone\](..\/README.md#gone)//' "$work/docs/guide.md"
if ! "$python" "$checker" "$work"; then
  echo "FAILED: the mended tree does not pass"
  exit 1
fi
echo "-- the checker names every planted fault and passes the mended tree"
