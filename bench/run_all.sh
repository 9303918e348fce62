#!/usr/bin/env bash
# Every speed target of the program, each measured beside its baseline in the
# same run and printed as a ratio. Run on demand, not as a test: it writes a
# few GiB to TW_BENCH_DIR and takes several minutes.
#
#   bench/run_all.sh [BUILD_DIR]     (default build/; scripts/run.sh makes it)
#
#   TW_BENCH_DIR      folder for the work files (default /tmp); pick the file
#                     system you care about
#   TW_BENCH_ROUNDS   rounds of each pair of commands (default 3); each pair
#                     runs side by side, round after round, and the medians
#                     are printed
#   TW_BENCH_QUICK=1  small sizes, to try the script out (the figures then say
#                     little)
#
# Rows may be picked by name: TW_BENCH_ROWS="in_place many_files" runs only
# those (the function names below without rows_).
#
# Each row: what is measured, our figure, the baseline's, the ratio, the goal
# and whether the ratio meets it. Rows are functions below; a new one is a
# function and a line in main.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
bench_dir=${TW_BENCH_DIR:-/tmp}
rounds=${TW_BENCH_ROUNDS:-3}
quick=${TW_BENCH_QUICK:-0}

cli=$build/cli/tarnwheel-cli
for tool in "$cli" "$build/bench/transform_bench" "$build/bench/destroy_files" "$build/bench/rewrite_floor" \
    "$build/bench/in_place_floor"; do
    [[ -x $tool ]] || { echo "missing $tool: build first (cmake --build --preset default)" >&2; exit 2; }
done
for tool in dd shred ccrypt python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/bootstrap.sh" >&2; exit 2; }
done

if [[ $quick == 1 ]]; then
    text_bytes=$((10 * 1000 * 1000)); inplace_mib=64; file_count=1000; delete_mib=64; rss_mib=256
else
    text_bytes=$((100 * 1000 * 1000)); inplace_mib=1024; file_count=10000; delete_mib=512; rss_mib=4096
fi

work=$(mktemp -d "$bench_dir/tarnwheel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config  # no settings file: the documented defaults
printf 'benchmark password\n' >"$work/password"
printf 'benchmark key\n' >"$work/ccrypt-key"

# --- helpers ---------------------------------------------------------------

# Seconds the command takes, as a decimal; its own output is dropped.
seconds() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'
}

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

# row NAME OURS BASELINE RATIO GOAL: GOAL is "<= x" or ">= x".
row() {
    local met
    met=$(awk -v r="$4" -v op="${5%% *}" -v g="${5##* }" 'BEGIN {
        print ((op == "<=" && r <= g) || (op == ">=" && r >= g)) ? "yes" : "NO" }')
    printf '%-46s %16s %16s %8s %8s  %s\n' "$1" "$2" "$3" "$4" "$5" "$met"
}

header() {
    printf '\n%s\n' "$1"
    printf '%-46s %16s %16s %8s %8s  %s\n' "target" "ours" "baseline" "ratio" "goal" "met"
}

# Peak resident memory in KiB of a command reading the file $1.
peak_kib() {
    local input=$1
    shift
    /usr/bin/time -f %M -o "$work/rss" "$@" <"$input" >/dev/null 2>&1 || true
    tail -n 1 "$work/rss"
}

# Printable text with line breaks, as mail and notes are, of $2 bytes.
make_text() {
    python3 - "$1" "$2" <<'EOF'
import random, sys
random.seed(5)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(1, 10)))
         for _ in range(5000)]
size = int(sys.argv[2])
lines, total = [], 0
while total < size:
    line = ' '.join(random.choice(words) for _ in range(random.randint(5, 14))) + '\r\n'
    lines.append(line)
    total += len(line)
open(sys.argv[1], 'w', newline='').write(''.join(lines)[:size])
EOF
}

# --- rows --------------------------------------------------------------------

# The byte loop alone, in memory, by the path the program takes (the faster).
rows_transform() {
    header "Transform in memory (GB/s; baseline = the goal)"
    "$build/bench/transform_bench" --benchmark_format=json --benchmark_min_time=0.5 \
        2>/dev/null >"$work/transform.json"
    python3 - "$work/transform.json" <<'EOF' | while read -r name ours goal; do
import json, sys
runs = json.load(open(sys.argv[1]))['benchmarks']
best = {}
for r in runs:
    if 'bytes_per_second' not in r:
        continue
    _, case, _path = r['name'].split('/')
    member_mode = case.replace('Encrypt', '').replace('Decrypt', '')
    rate = r['bytes_per_second'] / 1e9
    # The faster path per direction, then the slower direction.
    best.setdefault(member_mode, {})
    best[member_mode][case] = max(best[member_mode].get(case, 0), rate)
goals = {'BinaryPlain': 3, 'BinaryChained': 2}
for member_mode, cases in best.items():
    print(member_mode, '%.2f' % min(cases.values()), goals.get(member_mode, 1))
EOF
        row "transform $name" "$ours GB/s" "$goal GB/s" "$(calc "$ours / $goal")" ">= 1"
    done
}

# The four filters over the text through pipes, beside the pipe alone; and
# their memory, which must not grow with the input (or holds it once).
rows_text_filters() {
    local text=$work/text.txt small=$work/small.txt
    make_text "$text" "$text_bytes"
    head -c $((text_bytes / 10)) "$text" >"$small"
    "$cli" encrypt-text --password-file "$work/password" <"$text" >"$work/text.block"
    "$cli" mac --password-file "$work/password" <"$text" >"$work/text.mac"
    "$cli" encrypt-text --password-file "$work/password" <"$small" >"$work/small.block"
    "$cli" mac --password-file "$work/password" <"$small" >"$work/small.mac"

    header "Text filters, $((text_bytes / 1000000)) MB through pipes (baseline: cat | cat)"
    local name input
    for name in encrypt-text decrypt-text mac verify; do
        case $name in
            encrypt-text | mac) input=$text ;;
            decrypt-text) input=$work/text.block ;;
            verify) input=$work/text.mac ;;
        esac
        local ours=() pipe=()
        # A tenth of a second each: one stall of the machine moves a median
        # of three, so these take three times the rounds.
        for ((r = 0; r < 3 * rounds; r++)); do
            ours+=("$(seconds sh -c "cat '$input' | '$cli' $name --password-file '$work/password' 2>/dev/null | cat")")
            pipe+=("$(seconds sh -c "cat '$input' | cat")")
        done
        local t p
        t=$(median "${ours[@]}")
        p=$(median "${pipe[@]}")
        local rate pipe_rate
        rate=$(calc "$text_bytes / $t / 1e9")
        pipe_rate=$(calc "$text_bytes / $p / 1e9")
        row "$name" "$rate GB/s" "pipe $pipe_rate GB/s" "$rate" ">= 1"
    done

    header "Text filters, peak memory (KiB; baseline: a tenth of the input)"
    local big little
    big=$(peak_kib "$text" "$cli" encrypt-text --password-file "$work/password")
    little=$(peak_kib "$small" "$cli" encrypt-text --password-file "$work/password")
    row "encrypt-text memory, input x10" "$big KiB" "$little KiB" "$(calc "$big / $little")" "<= 1.1"
    big=$(peak_kib "$text" "$cli" mac --password-file "$work/password")
    little=$(peak_kib "$small" "$cli" mac --password-file "$work/password")
    row "mac memory, input x10" "$big KiB" "$little KiB" "$(calc "$big / $little")" "<= 1.1"
    # Held once: what the larger input adds to the program, over what it adds
    # in bytes.
    local added_kib=$(((text_bytes - text_bytes / 10) / 1024))
    big=$(peak_kib "$work/text.block" "$cli" decrypt-text --password-file "$work/password")
    little=$(peak_kib "$work/small.block" "$cli" decrypt-text --password-file "$work/password")
    row "decrypt-text holds the input (added/input)" "$((big - little)) KiB" "$added_kib KiB" \
        "$(calc "($big - $little) / $added_kib")" "<= 1.1"
    big=$(peak_kib "$work/text.mac" "$cli" verify --password-file "$work/password")
    little=$(peak_kib "$work/small.mac" "$cli" verify --password-file "$work/password")
    row "verify holds the input (added/input)" "$((big - little)) KiB" "$added_kib KiB" \
        "$(calc "($big - $little) / $added_kib")" "<= 1.1"
}

# Encryption and decryption of one large file in place through the command
# line, each engine and mode, beside dd rewriting the same file in place.
rows_in_place() {
    local file=$work/tw-inplace.dat
    head -c $((inplace_mib * 1024 * 1024)) < <(base64 -w 76 /dev/urandom) >"$file"
    header "In place, $inplace_mib MiB file (baseline: dd bs=30000 conv=notrunc,fsync)"
    local engine mode
    for engine in binary text; do
        for mode in --no-chain --chain; do
            local enc=() dec=() dd_times=()
            for ((r = 0; r < rounds; r++)); do
                enc+=("$(seconds "$cli" encrypt --engine "$engine" "$mode" --preserve-names \
                    --password-file "$work/password" "$file")")
                dd_times+=("$(seconds dd if="$file" of="$file" bs=30000 conv=notrunc,fsync status=none)")
                dec+=("$(seconds "$cli" decrypt --password-file "$work/password" "$file")")
                dd_times+=("$(seconds dd if="$file" of="$file" bs=30000 conv=notrunc,fsync status=none)")
            done
            local d e c label=${engine}${mode/--no-chain/ plain}
            label=${label/--chain/ chained}
            d=$(median "${dd_times[@]}")
            e=$(median "${enc[@]}")
            c=$(median "${dec[@]}")
            row "encrypt, $label" "$e s" "$d s" "$(calc "$e / $d")" "<= 1.1"
            row "decrypt, $label" "$c s" "$d s" "$(calc "$c / $d")" "<= 1.1"
        done
    done
    rm -f "$file"
}

# The same without any flush, on either side: the program by its
# benchmark-only flag, dd without fsync. What is left is the page cache.
rows_in_place_unsynced() {
    local file=$work/tw-inplace.dat
    head -c $((inplace_mib * 1024 * 1024)) < <(base64 -w 76 /dev/urandom) >"$file"
    header "In place, $inplace_mib MiB file, no syncs (baseline: dd bs=30000 conv=notrunc)"
    local engine mode
    for engine in binary text; do
        for mode in --no-chain --chain; do
            local enc=() dec=() dd_times=()
            for ((r = 0; r < rounds; r++)); do
                enc+=("$(seconds "$cli" encrypt --benchmark-only-skip-syncs --engine "$engine" "$mode" \
                    --preserve-names --password-file "$work/password" "$file")")
                dd_times+=("$(seconds dd if="$file" of="$file" bs=30000 conv=notrunc status=none)")
                dec+=("$(seconds "$cli" decrypt --benchmark-only-skip-syncs \
                    --password-file "$work/password" "$file")")
                dd_times+=("$(seconds dd if="$file" of="$file" bs=30000 conv=notrunc status=none)")
            done
            local d e c label=${engine}${mode/--no-chain/ plain}
            label=${label/--chain/ chained}
            d=$(median "${dd_times[@]}")
            e=$(median "${enc[@]}")
            c=$(median "${dec[@]}")
            row "encrypt, $label, no syncs" "$e s" "$d s" "$(calc "$e / $d")" "<= 1.5"
            row "decrypt, $label, no syncs" "$c s" "$d s" "$(calc "$c / $d")" "<= 1.5"
        done
    done
    # The run's reads and writes, with no cipher, journal or check, and the
    # second read on one thread, beside the same dd: what reading the file
    # twice costs by itself (the run spreads that read over its workers).
    local floor=() floor_dd=()
    for ((r = 0; r < rounds; r++)); do
        floor+=("$(seconds "$build/bench/in_place_floor" "$file")")
        floor_dd+=("$(seconds dd if="$file" of="$file" bs=30000 conv=notrunc status=none)")
    done
    local f fd
    f=$(median "${floor[@]}")
    fd=$(median "${floor_dd[@]}")
    row "floor: the run's reads and writes, no cipher" "$f s" "$fd s" "$(calc "$f / $fd")" "<= 1.5"
    rm -f "$file"
}

# Many small files in one invocation each, beside ccrypt on the same set.
rows_many_files() {
    local folder=$work/files
    mkdir -p "$folder"
    python3 - "$folder" "$file_count" <<'EOF'
import os, sys
for k in range(int(sys.argv[2])):
    with open(os.path.join(sys.argv[1], 'f%05d' % k), 'wb') as f:
        f.write(os.urandom(4096))
EOF
    sync
    header "$file_count files of 4 KiB (files/s ratio ours : ccrypt)"
    local ours_enc=() ours_dec=() cc_enc=() cc_dec=() floor_enc=() floor_dec=()
    # Each command starts with nothing of the last one waiting to be written
    # (sync, not timed): ccrypt never flushes, and without this its decrypt
    # would cut files whose grown tails were never written out, and so free
    # no blocks, while the program's decrypt, after an encrypt that made
    # every file lasting, frees one per file.
    for ((r = 0; r < rounds; r++)); do
        sync
        ours_enc+=("$(cd "$folder" && seconds sh -c "'$cli' encrypt --preserve-names --password-file '$work/password' f*")")
        sync
        ours_dec+=("$(cd "$folder" && seconds sh -c "'$cli' decrypt --password-file '$work/password' f*")")
        sync
        cc_enc+=("$(cd "$folder" && seconds sh -c "ccrypt -e -f -q -k '$work/ccrypt-key' f*")")
        sync
        cc_dec+=("$(cd "$folder" && seconds sh -c "ccrypt -d -f -q -k '$work/ccrypt-key' f*.cpt")")
        sync
        floor_enc+=("$(seconds "$build/bench/rewrite_floor" grow "$folder")")
        sync
        floor_dec+=("$(seconds "$build/bench/rewrite_floor" cut "$folder")")
    done
    local oe od ce cd fe fd
    oe=$(median "${ours_enc[@]}")
    od=$(median "${ours_dec[@]}")
    ce=$(median "${cc_enc[@]}")
    cd=$(median "${cc_dec[@]}")
    fe=$(median "${floor_enc[@]}")
    fd=$(median "${floor_dec[@]}")
    row "encrypt $file_count files" "$(calc "$file_count / $oe") f/s" "$(calc "$file_count / $ce") f/s" \
        "$(calc "$ce / $oe")" ">= 3"
    row "decrypt $file_count files" "$(calc "$file_count / $od") f/s" "$(calc "$file_count / $cd") f/s" \
        "$(calc "$cd / $od")" ">= 3"
    # What this disk allows at all: every file rewritten in place, grown or
    # cut by a trailer, side by side, then one syncfs; no journal, no check.
    # A ratio under 3 here is a goal out of reach on this machine.
    row "floor: grow $file_count files, syncfs" "$(calc "$file_count / $fe") f/s" \
        "$(calc "$file_count / $ce") f/s" "$(calc "$ce / $fe")" ">= 3"
    row "floor: cut $file_count files, syncfs" "$(calc "$file_count / $fd") f/s" \
        "$(calc "$file_count / $cd") f/s" "$(calc "$cd / $fd")" ">= 3"
    rm -rf "$folder"
}

rows_secure_delete() {
    local seed=$work/seed.dat
    head -c $((delete_mib * 1024 * 1024)) /dev/urandom >"$seed"
    header "Secure delete, $delete_mib MiB file (baseline: shred -n 3 -u)"
    local ours=() shreds=()
    for ((r = 0; r < rounds; r++)); do
        cp "$seed" "$work/victim-ours" && cp "$seed" "$work/victim-shred" && sync
        ours+=("$(seconds "$build/bench/destroy_files" "$work/victim-ours")")
        shreds+=("$(seconds shred -n 3 -u "$work/victim-shred")")
    done
    local o s
    o=$(median "${ours[@]}")
    s=$(median "${shreds[@]}")
    row "secure delete" "$o s" "$s s" "$(calc "$o / $s")" "<= 1"
    rm -f "$seed"
}

rows_peak_memory() {
    local file=$work/tw-large.dat
    truncate -s $((rss_mib * 1024 * 1024)) "$file"
    header "Peak memory of the command line (baseline: the 8 MiB goal)"
    local kib
    kib=$(peak_kib /dev/null "$cli" encrypt --preserve-names --password-file "$work/password" "$file")
    row "encrypt a $rss_mib MiB file" "$kib KiB" "8192 KiB" "$(calc "$kib / 8192")" "<= 1"
    rm -f "$file"
}

rows_window() {
    local window=$build/bench/selection_window_bench
    [[ -x $window ]] || return 0  # built only with the desktop program
    header "File selection window, $file_count files (baseline: the 0.2 s goal)"
    TW_BENCH_FILES=$file_count TW_BENCH_DIR=$work "$window" --benchmark_format=json \
        2>/dev/null >"$work/window.json"
    python3 - "$work/window.json" <<'EOF' | while read -r name ms fits; do
import json, sys
for r in json.load(open(sys.argv[1]))['benchmarks']:
    if r['name'].startswith(('BM_AddAll', 'BM_RemoveAll')):
        unit = {'ms': 1, 'us': 1e-3, 'ns': 1e-6, 's': 1e3}[r.get('time_unit', 'ns')]
        print(r['name'].split('/')[0][3:], '%.1f' % (r['real_time'] * unit),
              int(r.get('countFits', 1)))
EOF
        row "$name" "$ms ms" "200 ms" "$(calc "$ms / 200")" "<= 1"
        [[ $name == AddAll ]] && row "AddAll: the count fits its panel" "$fits" "1" "$fits" ">= 1"
    done
}

main() {
    echo "tarnwheel benchmarks: $(nproc) processors, $(uname -r), work files in $bench_dir"
    local all="transform text_filters in_place in_place_unsynced many_files secure_delete peak_memory window"
    local name
    for name in ${TW_BENCH_ROWS:-$all}; do
        "rows_$name"
    done
}

main
