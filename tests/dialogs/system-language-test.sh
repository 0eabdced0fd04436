#!/usr/bin/env bash
# FollowSystem as a user meets it: a test program runs in a Japanese
# locale, which the dialogs must take from the system (on Linux from LANG;
# under Wine from the user's display language, which Wine takes from the
# same locale), and its test checks they speak Japanese.
#   tests/dialogs/system-language-test.sh TESTS GTEST_FILTER [EMULATOR...]
# The locale is compiled into the build's own folder (LOCPATH), so the
# machine's locales are neither needed nor changed. Exits 77 (skipped)
# where glibc's locale sources are missing.
set -uo pipefail
tests="$1"
filter="$2"
shift 2
sources=/usr/share/i18n/locales
if ! command -v localedef >/dev/null 2>&1 || [ ! -f "$sources/ja_JP" ]; then
  echo "skipped: no locale sources to compile ja_JP.UTF-8 from (Debian's locales package)"
  exit 77
fi
dir="$(dirname "$tests")/locales"
mkdir -p "$dir"
if [ ! -f "$dir/ja_JP.UTF-8/LC_MESSAGES/SYS_LC_MESSAGES" ]; then
  localedef -c -i ja_JP -f UTF-8 "$dir/ja_JP.UTF-8" >/dev/null 2>&1
  [ -f "$dir/ja_JP.UTF-8/LC_MESSAGES/SYS_LC_MESSAGES" ] || { echo "localedef made no ja_JP.UTF-8"; exit 1; }
fi
exec env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LOCPATH="$dir" LANG=ja_JP.UTF-8 \
  LUMORA_EXPECT_SYSTEM_LANGUAGE=ja "$@" "$tests" --gtest_filter="$filter"
