#!/bin/sh
# Process memory of a stepped recording at 30 frames per second (320x180, with sound) of one minute and of ten:
# resident memory just before the stop and the process's peak (which includes finalising the file and reading
# it back whole); what grows with the length of a recording shows as the difference. Also prints each
# recording's frame count and its sound-to-picture offset at its start and at its end (the drift check).
# Build first with `make build`. Usage: Benchmarks/RecordingMemory.sh
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TESTS="$ROOT/build/Plugins/VarivuvUvavoDuvevede/Source/VarivuvUvavoDuvevede/VarivuvUvavoDuvevedeTests"
for MINUTES in 1 10; do
	OUT=$(mktemp)
	ZORVA_DRIFT_MINUTES=$MINUTES /usr/bin/time -f "%M" -o "$OUT" "$TESTS" --gtest_also_run_disabled_tests \
		--gtest_filter='*TenMinutesKeepTheirFrameCountAndTheirSync' | grep -E "frames over|OK \]|FAILED \]"
	echo "$MINUTES minute(s): peak resident memory $(cat "$OUT") KiB"
	rm -f "$OUT"
done
