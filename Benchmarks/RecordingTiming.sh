#!/bin/sh
# Real-time recordings through the game program, read back as a player does:
#   - the sync level at 30 and at 60 frames per second: a flash and a click made in one game frame, and how far
#     apart they land in the file;
#   - five seconds of the demo level (Performance preset, 30 per second): frames against span x rate, and
#     where picture and sound end.
# Build first with `make build` and `make bench` (for RecordingCheck). Usage: Benchmarks/RecordingTiming.sh
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GAME="$ROOT/build/Platform/Programs/Game/Game"
CHECK="${CHECK:-$ROOT/build-bench/Benchmarks/RecordingCheck}"
SAVED=$(mktemp -d)
trap 'rm -rf "$SAVED"' EXIT
FORCE='-ini:Engine:[/Script/VarivuvUvavoDuvevede.VarivuvUvavoDuvevedeSettings]:bForceHardwareAccelerationForAllVendors=True'

record() { # <name> <level> <content>
	"$GAME" -level="$2" -saveddir="$SAVED" "$FORCE" "-content=$3" > "$SAVED/$1.log"
	grep -o '[^ ]*\.mp4' "$SAVED/$1.log" | tail -1
}

for FPS in 30 60; do
	FILE=$(record sync$FPS Sync "VarivuvUvavoDuvevede.StartRecordingRenderTarget RenderTarget=SyncRenderTarget OutFilename=%auto% TargetFPS=$FPS Width=320 Height=180 bEnableAudioRecording=True; wait seconds=1.5; SyncLevelLibrary.Flash; wait seconds=1; VarivuvUvavoDuvevede.StopRecording; waitevent VarivuvUvavoDuvevede.OnRecordingFinished timeout=60; VarivuvUvavoDuvevede.GetLastRecordingFilepath")
	echo "== sync level, $FPS frames per second: $FILE"
	"$CHECK" "$FILE" $FPS sync
done

FILE=$(record demo Demo "VarivuvUvavoDuvevede.StartRecordingRenderTargetWithPreset RenderTarget=DemoRenderTarget Preset=Performance OutFilename=%auto%; wait seconds=5; VarivuvUvavoDuvevede.StopRecording; waitevent VarivuvUvavoDuvevede.OnRecordingFinished timeout=60; VarivuvUvavoDuvevede.GetLastRecordingFilepath")
echo "== demo level, 5 s, Performance preset: $FILE"
"$CHECK" "$FILE" 30
