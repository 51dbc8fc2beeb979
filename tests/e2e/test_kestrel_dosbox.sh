#!/usr/bin/env bash
# KESTREL.COM end to end in DOSBox. Each run starts one headless DOSBox on a
# private folder, plays a batch of DOS command lines and leaves their output
# files and exit codes there; the checks below read them.
#
#   tests/e2e/test_kestrel_dosbox.sh [native build directory, default ./build]
#
# Test programs (built beside KESTREL.COM):
#   KEYRUN keyfile errfile program tail  feeds keyfile as BIOS key presses,
#                                        captures its standard error in errfile
#                                        and runs program with the tail
#   ERRTALK [code] [words]               writes "ERRTALK stderr [tail]" to
#                                        handle 2, "ERRTALK stdout" to handle 1
#                                        and exits with code
#   LAUNCH tailfile program              runs program with the first 128 bytes
#                                        of tailfile as its raw command tail
#   HCLOSE n                             closes handle n of its parent
# KEEP_E2E=1 keeps the DOSBox folders for a look after a failure.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fixtures=$here/kestrel
build=${1:-./build}
dos_bin=$build/kestrel
passed=0
failed=0

pass() { printf 'PASS %s\n' "$1"; passed=$((passed + 1)); }
fail() { printf 'FAIL %s: %s\n' "$1" "$2"; failed=$((failed + 1)); }
finish() {
  printf '%d passed, %d failed\n' "$passed" "$failed"
  [ "$failed" -eq 0 ] && exit 0
  exit 1
}

missing=
command -v dosbox >/dev/null 2>&1 || missing="dosbox not installed"
for p in KESTREL KEYRUN ERRTALK LAUNCH HCLOSE; do
  [ -f "$dos_bin/$p.COM" ] || missing="${missing:+$missing; }$dos_bin/$p.COM not built"
done
if [ -n "$missing" ]; then
  fail "prerequisites" "$missing"
  finish
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-e2e.XXXXXX")
if [ "${KEEP_E2E:-0}" = 1 ]; then
  printf 'work folder: %s\n' "$work"
else
  trap 'rm -rf "$work"' EXIT
fi

# ---------------------------------------------------------------------------
# Building and playing a DOSBox run
# ---------------------------------------------------------------------------
run_dir=
run_note=

begin_run() {  # name
  run_dir=$work/$1
  mkdir -p "$run_dir"
  cp "$dos_bin"/KESTREL.COM "$dos_bin"/KEYRUN.COM "$dos_bin"/ERRTALK.COM "$dos_bin"/LAUNCH.COM "$dos_bin"/HCLOSE.COM "$run_dir"/
  # RC.BAT tag: appends "tag=errorlevel" to RC.TXT
  {
    for n in $(seq 0 254); do
      printf 'if errorlevel %d if not errorlevel %d echo %%1=%d >> RC.TXT\r\n' "$n" $((n + 1)) "$n"
    done
    printf 'if errorlevel 255 echo %%1=255 >> RC.TXT\r\n'
  } > "$run_dir/RC.BAT"
  : > "$run_dir/CASES.BAT"
}

line() { printf '%s\r\n' "$*" >> "$run_dir/CASES.BAT"; }

# dos TAG KEYS COMMAND...: COMMAND under KEYRUN, keys from KEYS (printf %b
# escapes; "-" for none), standard error into TAG.ERR, standard output into
# TAG.OUT, exit code under TAG in RC.TXT.
dos() {
  local tag=$1 keys=$2 keyfile=-
  shift 2
  if [ "$keys" != "-" ]; then
    printf '%b' "$keys" > "$run_dir/$tag.KEY"
    keyfile=$tag.KEY
  fi
  line "KEYRUN $keyfile $tag.ERR $* > $tag.OUT"
  line "call RC.BAT $tag"
}

# direct TAG COMMAND...: COMMAND typed at the DOSBox prompt, standard output
# into TAG.OUT.
direct() {
  local tag=$1
  shift
  line "$* > $tag.OUT"
  line "call RC.BAT $tag"
}

# play: runs CASES.BAT in a fresh DOSBox on drive C: (the run's folder); its
# CD subfolder, when there is one, is the read-only CD-ROM drive D:.
play() {
  local conf=$run_dir.conf cdrom=
  [ -d "$run_dir/CD" ] && cdrom="mount d \"$run_dir/CD\" -t cdrom"
  cat > "$conf" <<EOF
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
captures=$work
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[dos]
keyboardlayout=none
[autoexec]
mount c "$run_dir"
$cdrom
c:
call CASES.BAT
exit
EOF
  # DOSBox ignores SIGTERM; the subshell keeps the shell's "Killed" notice in the log.
  (HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout -s KILL 20 dosbox -conf "$conf") >"$run_dir.log" 2>&1
  case $? in
    0) run_note= ;;
    137) run_note=" (DOSBox killed after 20 s)" ;;
    *) run_note=" (DOSBox failed, see $run_dir.log)" ;;
  esac
}

# ---------------------------------------------------------------------------
# Checks
# ---------------------------------------------------------------------------
show() { cat -A -- "$1" 2>/dev/null | head -c 300 | tr '\n' '|'; }

# check TAG DESCRIPTION [out TEXT] [err TEXT] [file NAME TEXT] [rc N] [absent NAME]
check() {
  local tag=$1 what=$2 why=
  shift 2
  while [ $# -gt 0 ]; do
    local name= text=
    case $1 in
      out | err)
        name=$tag.${1^^}
        text=$2
        shift 2
        ;;
      file)
        name=$2
        text=$3
        shift 3
        ;;
      rc)
        local got
        got=$(grep -a "^$tag=" "$run_dir/RC.TXT" 2>/dev/null | tr -d '\r ' | cut -d= -f2)
        [ "$got" = "$2" ] || why="$why; exit code ${got:-none}, expected $2"
        shift 2
        continue
        ;;
      absent)
        [ -e "$run_dir/$2" ] && why="$why; $2 exists"
        shift 2
        continue
        ;;
      *)
        why="$why; bad check word $1"
        shift
        continue
        ;;
    esac
    if [ ! -f "$run_dir/$name" ]; then
      why="$why; $name missing"
    else
      printf '%s' "$text" > "$work/expected"
      cmp -s "$work/expected" "$run_dir/$name" ||
        why="$why; $name is '$(show "$run_dir/$name")', expected '$(show "$work/expected")'"
    fi
  done
  if [ -z "$why" ]; then pass "$what"; else fail "$what" "${why#; }$run_note"; fi
}

# ---------------------------------------------------------------------------
# Expected texts
# ---------------------------------------------------------------------------
BANNER=$'KESTREL - Redirect STDERR Output To A File Utility\r\n'
USAGE=$'\nUsage:\r\n\tKESTREL target execfile [command line]\r\n'
USAGE+=$'\t\ttarget is file to which STDERR will be redirected\r\n'
USAGE+=$'\t\texecfile is the [drive:full path]filename.ext of program to execute\r\n'
USAGE+=$'\t\tcommand line is optional command line for execfile\r\n\n'
EXISTS=$'\nWARNING:  Redirection File Exists. Continue? (y/n): \a'
MODE=$'\r\nOverwrite or Append? (o/a): '
YN=$'? (y/n): '
OA=$'? (o/a): '
MSG1=$'\r\n\nKESTREL terminated at user\'s request.\a'
MSG2=$'\r\n\nDOS must be version 3.0 or later.\a'
CHILD_OUT=$'ERRTALK stdout\r\n'
TALK='ERRTALK stderr '   # the child's line on standard error: TALK[tail]EOL
EOL=$'\r\n'
OLD=$(cat "$fixtures/OLD.TXT"; printf x)
OLD=${OLD%x}

fatal_text() { printf '\r\nError: %s\r\nDOS Error: %sh\r\n\a' "$1" "$2"; }

# ---------------------------------------------------------------------------
# Run 1: command lines, exit codes, failures, DOS versions (nothing asked)
# ---------------------------------------------------------------------------
begin_run plain
direct USAGE0 KESTREL
dos USAGE1 - KESTREL.COM
dos USAGE2 - KESTREL.COM ONLY.TXT
dos NEW - KESTREL.COM NEW.TXT ERRTALK.COM '"7 two  words"'
dos SPLIT - $'KESTREL.COM  SPLIT.TXT \t ERRTALK.COM   9 two words'
LONG_ARG="1 $(printf 'long%.0s' {1..24})"   # 98 characters, near the end of a DOS command line
direct LONG KESTREL LONG.TXT ERRTALK.COM "\"$LONG_ARG\""
dos QEND - KESTREL.COM QEND.TXT ERRTALK.COM '12"3 4"'
dos NOTAIL - KESTREL.COM NOTAIL.TXT ERRTALK.COM
direct CODE KESTREL CODE.TXT 'C:\ERRTALK.COM' 200
dos MISSING - KESTREL.COM MISSING.TXT NOSUCH.COM
direct NOEXT KESTREL NOEXT.TXT ERRTALK
direct NODIR KESTREL 'NODIR\NODIR.TXT' ERRTALK.COM
mkdir "$run_dir/CD" && cp "$fixtures/OLD.TXT" "$run_dir/CD/RO.TXT"
direct RDONLY KESTREL 'D:\RO.TXT' ERRTALK.COM
# A length byte of FFh with no carriage return: only the 127 bytes of the tail
# count, the last of them ending the third word.
{ printf '\377 CAP.TXT ERRTALK.COM'; printf '%*s' 106 ''; printf '4'; } > "$run_dir/CAP.TL"
direct CAP LAUNCH CAP.TL KESTREL.COM
# The child closes KESTREL's handles behind its back: 5 is the saved standard
# error, 6 the target.
direct ERR7 KESTREL ERR7.TXT HCLOSE.COM 5
direct ERR8 KESTREL ERR8.TXT HCLOSE.COM 6
line "ver set 2 0"
dos DOS2 - KESTREL.COM DOS2.TXT ERRTALK.COM 5
line "ver set 1 0"
dos DOS1 - KESTREL.COM DOS1.TXT ERRTALK.COM 5
line "ver set 5 0"
play

check USAGE0 "no arguments: usage on standard output, exit 255" \
  out "$USAGE" rc 255
check USAGE1 "no arguments: banner alone on standard error" \
  err "$BANNER" out "$USAGE" rc 255
check USAGE2 "target only: usage, exit 255, no file created" \
  err "$BANNER" out "$USAGE" rc 255 absent ONLY.TXT
check NEW "new target created with the child's standard error, nothing asked" \
  err "$BANNER" out "$CHILD_OUT" file NEW.TXT "${TALK}[ 7 two  words]$EOL"
check NEW "quoted command line reaches the child whole, exit code returned" \
  file NEW.TXT "${TALK}[ 7 two  words]$EOL" rc 7
check SPLIT "blanks and tabs split words; unquoted, only the first word passes" \
  err "$BANNER" out "$CHILD_OUT" file SPLIT.TXT "${TALK}[ 9]$EOL" rc 9
check LONG "a long quoted command line reaches the child whole" \
  out "$CHILD_OUT" file LONG.TXT "${TALK}[ $LONG_ARG]$EOL" rc 1
check QEND "a double quote ends the word before it" \
  file QEND.TXT "${TALK}[ 12]$EOL" rc 12
check NOTAIL "no command line gives the child an empty tail" \
  out "$CHILD_OUT" file NOTAIL.TXT "${TALK}[]$EOL" rc 0
check CODE "execfile with drive and path, exit code 200 returned" \
  out "$CHILD_OUT" file CODE.TXT "${TALK}[ 200]$EOL" rc 200
check MISSING "missing execfile: message 6 with DOS error 02h, target left empty" \
  err "$BANNER" out "$(fatal_text 'Unable to load and execute program.' 02)" \
  file MISSING.TXT "" rc 255
check NOEXT "execfile gets no default extension" \
  out "$(fatal_text 'Unable to load and execute program.' 02)" file NOEXT.TXT "" rc 255
check NODIR "target that cannot be created: message 4 with DOS error 03h" \
  out "$(fatal_text 'Unable to create redirection file.' 03)" rc 255
check RDONLY "existing file that cannot be opened for writing: DOS error 50h" \
  out "$(fatal_text 'Unable to create redirection file.' 50)" rc 255
check CAP "a length byte above 127 reads the 127 bytes of the tail and no more" \
  out "$CHILD_OUT" file CAP.TXT "${TALK}[ 4]$EOL" rc 4
check ERR7 "standard error that cannot be put back: message 7 with DOS error 06h" \
  out "$(fatal_text 'Unable to restore STDERR.' 06)" rc 255
check ERR8 "a target that cannot be closed: message 8 with DOS error 06h" \
  out "$(fatal_text 'Unable to close redirection file.' 06)" rc 255
check DOS2 "DOS 2.x: banner, then message 2, exit 255, no file created" \
  err "$BANNER" out "$MSG2" rc 255 absent DOS2.TXT
check DOS1 "DOS 1.x: \"Need DOS 2.0+\" and nothing else" \
  err "" out "Need DOS 2.0+" rc 0 absent DOS1.TXT

# ---------------------------------------------------------------------------
# Run 2: an existing target and the questions
# ---------------------------------------------------------------------------
begin_run answers
for t in ANS_N ANS_O ANS_A WRONG_N UPPER_O WRONG_A; do
  cp "$fixtures/OLD.TXT" "$run_dir/$t.TXT"
done
dos ANS_N n KESTREL.COM ANS_N.TXT ERRTALK.COM 1
dos ANS_O yo KESTREL.COM ANS_O.TXT ERRTALK.COM '"3 over"'
dos ANS_A ya KESTREL.COM ANS_A.TXT ERRTALK.COM '"4 append"'
dos WRONG_N 'x N' KESTREL.COM WRONG_N.TXT ERRTALK.COM 1
dos UPPER_O YO KESTREL.COM UPPER_O.TXT ERRTALK.COM 6
dos WRONG_A 'Yq\rA' KESTREL.COM WRONG_A.TXT ERRTALK.COM 8
play

check ANS_N "existing target, n: message 1, exit 255, file untouched" \
  err "$BANNER$EXISTS" out "$MSG1" file ANS_N.TXT "$OLD" rc 255
check ANS_O "existing target, y then o: emptied before the run" \
  err "$BANNER$EXISTS$MODE" out "$CHILD_OUT" file ANS_O.TXT "${TALK}[ 3 over]$EOL" rc 3
check ANS_A "existing target, y then a: appended" \
  err "$BANNER$EXISTS$MODE" out "$CHILD_OUT" file ANS_A.TXT "$OLD${TALK}[ 4 append]$EOL" rc 4
check WRONG_N "wrong keys repeat the short prompt, N counts as n" \
  err "$BANNER$EXISTS$YN$YN" out "$MSG1" file WRONG_N.TXT "$OLD" rc 255
check UPPER_O "upper-case Y and O" \
  err "$BANNER$EXISTS$MODE" file UPPER_O.TXT "${TALK}[ 6]$EOL" rc 6
check WRONG_A "wrong keys at the second question, A counts as a" \
  err "$BANNER$EXISTS$MODE$OA$OA" file WRONG_A.TXT "$OLD${TALK}[ 8]$EOL" rc 8

finish
