#!/usr/bin/env bash
# Makes the key sounds of the program folder's "Sound" folder: each digit and the point spoken in
# Mandarin ("0.wav" … "9.wav", "point.wav"), from the speech synthesizer espeak-ng (its Mandarin voice cmn, pinyin input),
# trimmed of silence by sox and written as 16-bit mono wave files at 16 kHz. The files are kept in
# common/sound; run this only to make them anew (scripts/setup-deps.sh installs both tools).
#   bash scripts/make-sounds.sh [target folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/common/sound}"
for tool in espeak-ng sox; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "make-sounds: 没有找到 $tool，请先运行 scripts/setup-deps.sh。" >&2
        exit 1
    }
done
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# Written in pinyin with tone numbers: the voice's own dictionary lacks these characters and would
# read them letter by letter.
words=(ling2 yi1 er4 san1 si4 wu3 liu4 qi1 ba1 jiu3)
make_one() { # word, file
    espeak-ng -v cmn-latn-pinyin -s 160 -w "$tmp/raw.wav" "$1"
    sox "$tmp/raw.wav" -b 16 -c 1 "$out/$2" gain -3 rate 16000 \
        silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse pad 0.02 0.02 gain -n -1
}
for i in "${!words[@]}"; do make_one "${words[$i]}" "$i.wav"; done
make_one dian3 point.wav
echo "make-sounds: $(ls "$out"/*.wav | wc -l) 个声音文件已写入 $out"
