#!/usr/bin/env bash
# Generates the prebuilt I-frames (resources/prebuild_i_<encoder>_<height>_<fps>.264)
# and the short H.264 test streams (video/tests/fixtures/). Run once; the
# outputs are committed.
#
# The encoder settings below are the ones the emulator's video source uses
# (tools/emulator/video/EmulatorVideoSource.cpp): the priming I-frame is decoded
# with the stream's own parameter sets, so both must come from the same
# encoder configuration.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
TOOL="$ROOT/tools/h264_fixture_tool.py"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

X264_PARAMS="keyint=30:min-keyint=30:scenecut=0:bframes=0:ref=1:aud=0"
encode() {  # encode <lavfi source> <fps> <frames> <out.h264>
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$1" -frames:v "$3" -r "$2" \
    -c:v libx264 -preset veryfast -tune zerolatency -profile:v main -pix_fmt yuv420p \
    -crf 28 -threads 1 -x264-params "$X264_PARAMS" -f h264 "$4"
}

# Prebuilt I-frames: one flat grey IDR picture per height and rate the
# cable links carry.
for size in 720:1280:30 720:1280:25 720:1280:60 1080:1920:30; do
  IFS=: read -r h w fps <<<"$size"
  encode "color=c=gray:s=${w}x${h}:r=${fps}" "$fps" 1 "$TMP/i.h264"
  python3 "$TOOL" prebuilt "$TMP/i.h264" "$ROOT/resources/prebuild_i_1_${h}_${fps}.264"
done

# Test streams: colour bars with a moving box, 720p30, three seconds.
FIX="$ROOT/video/tests/fixtures"
mkdir -p "$FIX"
PATTERN="smptebars=s=1280x720:r=30,drawbox=x='mod(t*200,1000)':y=600:w=120:h=80:color=white:t=fill"
encode "$PATTERN" 30 90 "$TMP/bars.h264"
python3 "$TOOL" aud "$TMP/bars.h264" "$FIX/bars_720p30.h264"
python3 "$TOOL" aud-novui "$TMP/bars.h264" "$FIX/bars_720p30_novui.h264"
python3 "$TOOL" aud-long "$TMP/bars.h264" "$FIX/bars_720p30_long.h264"
ls -l "$ROOT"/resources/prebuild_i_*.264 "$FIX"
