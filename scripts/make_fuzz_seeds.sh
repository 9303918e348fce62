#!/usr/bin/env bash
# Makes the fuzz targets' seed corpora (fuzz/corpus/<target>/) from real
# files: what tarnwheel-cli writes when it encrypts files and texts, seals
# messages, and what its journal holds when it is killed part-way. Run from
# the repository's root after a build (build-ci/cli/tarnwheel-cli).
set -euo pipefail
cd "$(dirname "$0")/.."
cli="$PWD/build-ci/cli/tarnwheel-cli"
corpus="$PWD/fuzz/corpus"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$corpus"/{tail,index_sequence,text_block,mac_block,settings_file,admin_record,journal,arguments}
printf 'seed password\n' > "$work/pw"
head -c 4096 /dev/urandom > "$work/key"

# Encrypted files: their tails, with the eight bytes of the file's length
# beyond the window in front, and their index sequences.
n=0
for engine in text binary; do
  for chain in --chain --no-chain; do
    for check in --checksum --no-checksum; do
      for key in "" "--key-file $work/key"; do
        n=$((n + 1))
        f="$work/f$n.txt"
        printf 'Some plain text of a file, line one.\r\nLine two.\r\n' > "$f"
        # shellcheck disable=SC2086
        "$cli" encrypt --engine $engine $chain $check $key --password-file "$work/pw" "$f" >/dev/null
        size=$(stat -c %s "$f")
        python3 - "$f" "$corpus/tail/encrypted-$n" "$size" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
window = data[-41:] if len(data) >= 41 else data
beyond = len(data) - len(window)
open(sys.argv[2], 'wb').write(beyond.to_bytes(8, 'big') + window)
PY
        if [ -n "$key" ]; then
          back=$([ "$check" = --checksum ] && echo 88 || echo 77)
          tail -c "$back" "$f" | head -c 56 > "$corpus/index_sequence/sequence-$n"
        fi
      done
    done
  done
done
printf '\0\0\0\0\0\0\0\0plain file tail without any tag at all, ok' > "$corpus/tail/plain"
printf '0      1      2      3      4      5      6      7      ' > "$corpus/index_sequence/small"
printf '9999999  42   -1     +5     0000012\t3     \0bad' > "$corpus/index_sequence/odd"

# Ciphertext blocks, alone and inside a mail.
for engine in text vavezodav; do
  for chain in --chain --no-chain; do
    for key in "" "--key-file $work/key"; do
      n=$((n + 1))
      # shellcheck disable=SC2086
      printf 'Meet me at noon.\r\nBring the papers.' |
        "$cli" encrypt-text --engine $engine $chain $key --password-file "$work/pw" > "$work/block"
      cp "$work/block" "$corpus/text_block/block-$n"
      { printf 'Subject: hello\r\n\r\n'; cat "$work/block"; printf '\r\n-- \r\nsig\r\n'; } \
        > "$corpus/text_block/mail-$n"
    done
  done
done

# MAC blocks.
printf 'Pay Bob 100.' | "$cli" mac --password-file "$work/pw" > "$corpus/mac_block/sealed"
{ printf 'Re: MAC authenticated order\r\n'; cat "$corpus/mac_block/sealed"; } > "$corpus/mac_block/quoted"
printf 'Begin MAC authenticated message>>>\r\nno code' > "$corpus/mac_block/no-code"

# Settings files: the defaults, every option on, a short one, an empty one.
printf '\x02\x00\x00\x01\x00\x01\x01\x00\x00' > "$corpus/settings_file/defaults"
printf '\x03\x01\x01\x01\x01\x01\x01\x01\x01' > "$corpus/settings_file/all-on"
printf '\x01\x00\x01' > "$corpus/settings_file/short"
: > "$corpus/settings_file/empty"

# Administrator records: the one the desktop program writes at its first start
# (kept in the corpus as "initial", it needs the window to make), cut short,
# empty, and one that holds no hash.
if [ -f "$corpus/admin_record/initial" ]; then
  head -c 40 "$corpus/admin_record/initial" > "$corpus/admin_record/short"
fi
: > "$corpus/admin_record/empty"
printf 'not a hash at all' > "$corpus/admin_record/no-nul"

# Journal entries of killed runs: encrypting, decrypting, rolling back.
big="$work/big.bin"
journal="$XDG_CONFIG_HOME/tarnwheel/journal"
kill_at() {  # command... ; kills it after $delay seconds and keeps its entry
  "$@" >/dev/null 2>&1 & pid=$!
  sleep "$delay"; kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
}
for kind in encrypt decrypt rollback; do
  head -c 40000000 /dev/urandom > "$big"
  [ "$kind" = encrypt ] || "$cli" encrypt --password-file "$work/pw" "$big" >/dev/null
  rm -rf "$journal"
  delay=0.15
  case $kind in
    encrypt) kill_at "$cli" encrypt --password-file "$work/pw" "$big" ;;
    decrypt) kill_at "$cli" decrypt --password-file "$work/pw" "$big" ;;
    rollback) kill_at "$cli" decrypt --password-file "$work/pw" "$big"
              delay=0.05; kill_at "$cli" recover --roll-back --password-file "$work/pw" ;;
  esac
  for e in "$journal"/*.twj; do [ -e "$e" ] && cp "$e" "$corpus/journal/$kind.twj"; done
  "$cli" recover --password-file "$work/pw" >/dev/null 2>&1 || true
done

# Argument lists, the words separated by zero bytes.
args() { local out="$1"; shift; printf '%s\0' "$@" | head -c -1 > "$corpus/arguments/$out"; }
args encrypt encrypt --engine text --chain --password-file pw Notes.TXT
args decrypt decrypt --key-file key --password-fd 0 -- --odd-name
args contrary encrypt --chain --no-chain --engine=binary f
args recover recover --roll-back --list --password-file=pw a b
args escape info $'\x1b[2Jname' $'tab\there'
echo "seeds in $corpus"
