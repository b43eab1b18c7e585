#!/usr/bin/env bash
# The bash completion of orvelctl against orvelctl's own --help: every command and every
# option it lists is offered and nothing else, and option values and arguments get the
# ports, rates and files they take.
# Usage: completion-test.sh ORVELCTL COMPLETION_FILE
set -euo pipefail
# The help in English, the language the completion's words are read in.
export LANGUAGE=en
orvelctl=$(realpath "$1")
completion=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# What the completion offers for the last of the words (after "orvelctl"), one per line.
# A bash of its own, without bash-completion and with unset variables as errors, as a user's
# shell may have them. A completion that fails offers "<failed>", which no check expects.
offered() {
  local offer
  offer=$(bash --norc --noprofile -uc '
    source "$1"
    shift
    registered=$(complete -p orvelctl)
    function=${registered##*-F }
    function=${function%% *}
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    "$function" orvelctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" orvelctl "$@") || {
    echo "completing 'orvelctl $*' failed" >&2
    offer='<failed>'
  }
  sed '/^$/d' <<<"$offer" | sort -u
}

# compare WHAT EXPECTED OFFERED: names missing from and extra in the offer, one line each.
compare() {
  local what=$1 expected offer
  expected=$(sed '/^$/d' <<<"$2" | sort -u)
  offer=$(sed '/^$/d' <<<"$3" | sort -u)
  comm -23 <(echo "$expected") <(echo "$offer") | sed '/^$/d' | while read -r name; do
    echo "FAIL: $what: $name is not offered"
  done
  comm -13 <(echo "$expected") <(echo "$offer") | sed '/^$/d' | while read -r name; do
    echo "FAIL: $what: $name is offered but not in --help"
  done
}

bash --norc --noprofile -c 'source "$1" && complete -p orvelctl' registered "$completion" >/dev/null ||
  { echo "$2 registers no completion for orvelctl"; exit 1; }

# Commands: the indented names under "Commands:" of orvelctl --help.
commands=$("$orvelctl" --help | sed -n '/^Commands:/,/^Common options/s/^  \([a-z][a-z-]*\).*/\1/p')
[ -n "$commands" ] || { echo "no commands in orvelctl --help"; exit 1; }
report=$(compare "first word" "$commands" "$(offered '')")
[ -z "$report" ] || { echo "$report"; failures=$((failures + 1)); }

# Options: each command's --help, long forms offered for "--", long and short ones for "-".
while read -r command; do
  [ "$command" = frame ] && command='frame play'
  read -ra words <<<"$command"
  help=$("$orvelctl" "${words[@]}" --help) || { fail "orvelctl $command --help fails"; continue; }
  long=$(sed -n 's/^  \(-[a-zA-Z], \)\{0,1\}\(--[a-z0-9-]*\).*/\2/p' <<<"$help")
  short=$(sed -n 's/^  \(-[a-zA-Z]\), --.*/\1/p' <<<"$help")
  [ -n "$long" ] || fail "$command: no options in its --help"
  report=$(compare "$command --" "$long" "$(offered "${words[@]}" --)"
           compare "$command -" "$long"$'\n'"$short" "$(offered "${words[@]}" -)")
  [ -z "$report" ] || { echo "$report"; failures=$((failures + 1)); }
done <<<"$commands"

# Values and arguments, in a folder of each kind of file.
mkdir ports sub
ln -s /dev/null ports/COM20
touch take.WAV memo.mp3 voice.Opus 'voice memo.m4a' notes.txt hello.bin set.lst picture.png

# "WORDS (the last one being completed)|offered (NOTHING: an empty offer)|not offered"; a
# trailing space completes an empty word.
cases=(
  "dir --port |COM1 COM16 COM20|take.WAV"
  "dir --port = |COM1 COM20|"
  "download --port COM1,CO|COM1,COM20 COM1,COM2|COM2"
  "dir --baud |115200 230400 345600 518400 auto|"
  "station --baud |115200 518400 auto|"
  "set-baud |115200 230400 345600 518400|auto"
  "convert |take.WAV memo.mp3 voice.Opus sub|notes.txt hello.bin set.lst"
  "convert --out |sub|take.WAV hello.bin"
  "convert --encoder |standard search|"
  "convert --loudness |NOTHING|"
  "convert --list |set.lst sub|take.WAV"
  "convert --slot |NOTHING|"
  "download --list |set.lst sub|hello.bin"
  "download --slot |NOTHING|"
  "download --slot 3 |hello.bin sub|set.lst take.WAV"
  "download --slot 3 hello.bin |--verify --list|hello.bin"
  "decode |hello.bin sub|take.WAV"
  "plan |set.lst sub|hello.bin"
  "export --format |csv json c|"
  "export --out |notes.txt sub|"
  "pack set.lst |sub|set.lst hello.bin"
  "station --log |notes.txt sub|"
  "station --operator |NOTHING|"
  "station |--port --list|notes.txt"
  "listen |hello.bin sub|take.WAV"
  "listen --list set.lst |NOTHING|"
  "listen --device |NOTHING|"
  "plot |hello.bin sub|picture.png take.WAV"
  "plot hello.bin |hello.bin picture.png sub|take.WAV"
  "frame |play|"
  "frame play |NOTHING|"
  "play 1 |NOTHING|"
)
for case in "${cases[@]}"; do
  IFS='|' read -r line wanted unwanted <<<"$case"
  read -ra words <<<"${line% *}"
  words+=("${line##* }")
  got=$(offered "${words[@]}")
  if [ "$wanted" = NOTHING ]; then
    [ -z "$got" ] || fail "orvelctl $line: offers ${got//$'\n'/, } where nothing fits"
  fi
  for name in ${wanted#NOTHING}; do
    grep -qxF -- "$name" <<<"$got" || fail "orvelctl $line: $name is not offered (offered: ${got//$'\n'/, })"
  done
  for name in $unwanted; do
    ! grep -qxF -- "$name" <<<"$got" || fail "orvelctl $line: $name is offered"
  done
done

# A name with a space, typed with a backslash as the shell needs it.
got=$(offered convert 'voice\ m')
grep -qxF 'voice memo.m4a' <<<"$got" || fail "orvelctl convert voice\\ m: 'voice memo.m4a' is not offered"

if [ "$failures" -gt 0 ]; then
  echo "$failures completion checks failed"
  exit 1
fi
echo "completion matches orvelctl --help"
