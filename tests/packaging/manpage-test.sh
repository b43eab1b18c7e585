#!/usr/bin/env bash
# The manual pages against the programs' own --help: every command of orvelctl has a .SS of its
# own, every option a command's --help lists has a .TP entry in that command's .SS (and no
# entry names an option the command no longer takes), every option of orvel-module-sim has its
# entry under OPTIONS; every page's footer has orvelctl's version; and man and lexgrog read
# every page without a complaint, as lintian would.
# Usage: manpage-test.sh ORVELCTL SIM MANDIR
set -euo pipefail
# The pages are English, and so is the help they are held against.
export LANGUAGE=en
orvelctl=$1
sim=$2
mandir=$3

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The page as plain text for matching: roff's minus, hyphenation and zero-width escapes and font
# changes taken out, so that '.B \-\-port' reads '.B --port'.
normalise() {
  sed -e 's/\\-/-/g' -e 's/\\%//g' -e 's/\\&//g' \
      -e 's/\\f[BIRP]//g' -e 's/\\f(..//g' -e 's/\\f\[[^]]*\]//g' "$1"
}

# The lines of one section: from '.SS NAME' to the next heading, or from '.SH NAME' to the
# next .SH (its .SS lines included).
section() {  # macro name page-text
  awk -v macro="$1" -v name="$2" '
    inside && macro == ".SH" && /^\.SS([ \t]|$)/ { print; next }
    /^\.S[HS]([ \t]|$)/ {
      heading = $0
      sub(/^\.S[HS][ \t]+/, "", heading)
      gsub(/"/, "", heading)
      inside = (substr($0, 1, 3) == macro && heading == name)
      next
    }
    inside' <<<"$3"
}

# The options named in the tags of a section's .TP entries (the line after each .TP), one a line.
tagged_options() {
  awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' <<<"$1" |
    grep -oE -- '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[^-]*//' | sort -u || true
}

# The options a --help lists, long and short, one a line: Qt indents each option line by two
# spaces and its continuation lines further.
help_options() {
  sed -n '/^Options:/,$p' <<<"$1" | grep -E '^  -' | sed -E 's/^  //; s/  .*//; s/<[^>]*>//g' |
    grep -oE -- '--?[A-Za-z][A-Za-z0-9-]*' | sort -u || true
}

# Compares the options of a --help with the .TP entries of a page's section.
compare_options() {  # what page section-lines help-text
  local what=$1 page=$2 lines=$3 help=$4 documented listed option
  documented=$(tagged_options "$lines")
  listed=$(help_options "$help")
  [ -n "$listed" ] || fail "$what --help lists no options (has its format changed?)"
  for option in $listed; do
    grep -qxF -- "$option" <<<"$documented" || fail "$page: $what has no entry for $option"
  done
  for option in $documented; do
    grep -qxF -- "$option" <<<"$listed" ||
      fail "$page: $what has an entry for $option, which its --help does not list"
  done
}

# orvelctl: the commands are the lines indented by two spaces under "Commands:"; a command's
# name is its leading lower-case words ('frame play'), its arguments are written in capitals.
ctl_page=$mandir/orvelctl.1
ctl_text=$(normalise "$ctl_page")
help=$("$orvelctl" --help)
commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" | grep -E '^  [a-z]' |
  awk '{ name = ""; for (i = 1; i <= NF && $i ~ /^[a-z][a-z0-9-]*$/; ++i) name = name (name ? " " : "") $i; print name }')
[ -n "$commands" ] || fail "orvelctl --help lists no commands (has its format changed?)"

while IFS= read -r command; do
  lines=$(section .SS "$command" "$ctl_text")
  if [ -z "$lines" ]; then
    fail "$ctl_page: no .SS for the command '$command'"
    continue
  fi
  read -ra words <<<"$command"
  compare_options "orvelctl $command" "$ctl_page" "$lines" "$("$orvelctl" "${words[@]}" --help)"
done <<<"$commands"

# A .SS under COMMANDS for a command orvelctl no longer has.
while IFS= read -r heading; do
  grep -qxF -- "$heading" <<<"$commands" ||
    fail "$ctl_page: '.SS $heading' under COMMANDS is no command of orvelctl --help"
done < <(section .SH COMMANDS "$ctl_text" | sed -n 's/^\.SS[ \t]*//p' | tr -d '"')

# orvel-module-sim: its options under OPTIONS. --help-all is Qt's, but --help shows it, so the
# page has it too and it is checked like the rest.
sim_page=$mandir/orvel-module-sim.1
lines=$(section .SH OPTIONS "$(normalise "$sim_page")")
[ -n "$lines" ] || fail "$sim_page: no OPTIONS section"
compare_options "orvel-module-sim" "$sim_page" "$lines" "$("$sim" --help)"

# Every page, as lintian reads it (manpage-has-errors-from-man), and its whatis entry, which
# must name the page's own program.
shopt -s nullglob
version=$("$orvelctl" --version)
pages=("$mandir"/*.1)
[ ${#pages[@]} -gt 0 ] || fail "no pages in $mandir"
for page in "${pages[@]}"; do
  if ! errors=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
                man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null); then
    fail "$page: man fails: $errors"
  elif [ -n "$errors" ]; then
    fail "$page: man warns:"$'\n'"$errors"
  fi
  name=$(basename "$page" .1)
  # The version in the page's footer is the programs' own.
  footer=$(sed -n 's/^\.TH .*"\(orvel [^"]*\)".*/\1/p' "$page")
  [ "$footer" = "orvel ${version#orvelctl }" ] || fail "$page: its .TH says '$footer', $("$orvelctl" --version) is the version"
  if ! whatis=$(lexgrog "$page"); then
    fail "$page: lexgrog finds no whatis entry"
  elif [[ "$whatis" != *"\"$name - "* ]]; then
    fail "$page: the whatis entry does not name $name: $whatis"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures problem(s) in the manual pages" >&2
  exit 1
fi
echo "manual pages match the programs' --help"
