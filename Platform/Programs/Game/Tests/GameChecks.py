#!/usr/bin/env python3
"""Runs the game program as a person or a script would and judges what it did.

  GameChecks.py run [--expect REGEX] [--exit N] -- <game> <switches...>
      The program must exit with N (0), print REGEX (searched across lines) and no sanitizer report.
      "{scratch}" in a switch names a fresh folder of the run's own.
  GameChecks.py interrupt --signal NAME -- <game> <switches...>
      Records the demo level's render target until the file has begun, sends the signal and expects a normal
      shut-down: exit status 128 + the signal's number and a whole, playable recording.
  GameChecks.py cycles --count N -- <game> <switches...>
      Runs N recordings one after the other in one process (latent and blocking stops, with and without sound),
      mixed with starts that must be refused, and checks every answer and every file.

Temporary files go to a folder of the run's own under the platform's temporary folder.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SANITIZER_REPORT = re.compile(
    r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer")


def fail(message, output=""):
    if output:
        sys.stdout.write(output)
    print(f"FAILED: {message}")
    sys.exit(1)


def judge(output, code, expected_code, expect=None):
    report = SANITIZER_REPORT.search(output)
    if report:
        fail(f"sanitizer report: {report.group(0)}", output)
    if code != expected_code:
        fail(f"exit status {code}, expected {expected_code}", output)
    if expect and not re.search(expect, output, re.S):
        fail(f"output does not match {expect!r}", output)


def probe(path, min_frames_for_rate=30):
    """Reads the file as a player does: its declared video stream, every frame decoded, and its duration. A clip
    long enough for its rate to mean something must hold about duration x rate frames (min_frames_for_rate=None
    reads the file without that rule)."""
    if not os.path.exists(path):
        return None, "missing"
    result = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-show_entries",
         "stream=codec_type,codec_name,width,height,avg_frame_rate,nb_read_frames,duration", "-of", "json", path],
        capture_output=True, text=True)
    if result.returncode != 0 or result.stderr.strip():
        return None, f"does not decode cleanly: {result.stderr.strip()[:300]}"
    streams = json.loads(result.stdout).get("streams", [])
    video = next((s for s in streams if s.get("codec_type") == "video"), None)
    if not video:
        return None, "has no video stream"
    frames = int(video.get("nb_read_frames", 0))
    duration = float(video.get("duration", 0) or 0)
    num, _, den = video.get("avg_frame_rate", "0/1").partition("/")
    rate = float(num) / float(den) if float(den or 0) else 0.0
    if frames < 1 or duration <= 0:
        return None, f"has {frames} frames over {duration} s"
    expected = duration * rate
    if min_frames_for_rate is not None and frames >= min_frames_for_rate and abs(frames - expected) > max(2.0, 0.1 * expected):
        return None, f"has {frames} frames, but {duration} s at {rate} fps is {expected:.1f}"
    return {"frames": frames, "duration": duration, "rate": rate, "streams": streams}, ""


def command_run(args, game):
    # "{scratch}" in the game's switches names a fresh folder of this run's own.
    folder = tempfile.mkdtemp(prefix="zorva-game-")
    try:
        game = [part.replace("{scratch}", folder) for part in game]
        result = subprocess.run(game, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        judge(result.stdout, result.returncode, args.exit, args.expect)
        sys.stdout.write(result.stdout)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def command_interrupt(args, game):
    number = getattr(signal, "SIG" + args.signal)
    folder = tempfile.mkdtemp(prefix="zorva-game-interrupt-")
    try:
        movie = os.path.join(folder, "interrupted.mp4")
        content = (f"VarivuvUvavoDuvevede.StartRecordingRenderTarget RenderTarget=DemoRenderTarget OutFilename=\"{movie}\" "
                   "TargetFPS=30 Width=320 Height=180 bEnableAudioRecording=true\n"
                   "wait seconds=1\n"
                   "VarivuvUvavoDuvevede.IsRecordingInProgress\n"
                   "wait seconds=600\n")
        process = subprocess.Popen(game + ["-level=Demo", f"-content={content}"], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, errors="replace")
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(process.stdout), daemon=True)
        reader.start()
        # A second into the recording the content asks whether it runs; the writer made the file with its first frame.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and process.poll() is None:
            if any("IsRecordingInProgress()" in line for line in list(lines)) and os.path.exists(movie):
                break
            time.sleep(0.05)
        else:
            process.kill()
            reader.join()
            fail("the recording never began", "".join(lines))
        process.send_signal(number)
        try:
            code = process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            process.kill()
            reader.join()
            fail("the program did not end after the signal", "".join(lines))
        reader.join()
        output = "".join(lines)
        judge(output, code, 128 + number, f"Stopped by signal {number}")
        info, why = probe(movie)
        if not info:
            fail(f"the interrupted recording {why}", output)
        sys.stdout.write(output)
        print(f"interrupted recording: {info['frames']} frames over {info['duration']:.2f} s")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def command_cycles(args, game):
    folder = tempfile.mkdtemp(prefix="zorva-game-cycles-")
    try:
        steps = []
        answers = []
        start = ("VarivuvUvavoDuvevede.StartRecordingRenderTarget RenderTarget=DemoRenderTarget OutFilename=\"{file}\" "
                 "TargetFPS=120 Width={width} Height={height} bEnableAudioRecording={audio} LastSecondsToRecord={last}{extra}")
        # Starts with numbers no recording can use: each is refused and changes nothing.
        refused = [(46342, 180), (320, 46342), (46342, 46342), (8192, 8192)]
        files = []
        for cycle in range(args.count):
            if cycle % 50 == 0:
                for width, height in refused:
                    steps.append(start.format(file=os.path.join(folder, "refused.mp4"), width=width, height=height,
                                              audio="true", last=0, extra=""))
                    answers.append("False")
                steps.append("VarivuvUvavoDuvevede.IsRecordingInProgress")
                answers.append("False")
            movie = os.path.join(folder, f"cycle_{cycle}.mp4")
            # Every fourth recording has no window on its seconds written as NaN, which means the same as none.
            last = "nan" if cycle % 4 == 1 else "0"
            steps.append(start.format(file=movie, width=320, height=180, audio="true" if cycle % 3 else "false",
                                      last=last, extra=""))
            answers.append("True")
            files.append(movie)
            # A recording's first picture reaches the encoder some 50 ms after its start (its first read-backs are
            # discarded, and the render thread may run a frame behind): each recording lasts well beyond that.
            steps.append("wait frames=48")
            if cycle % 2:
                steps.append("VarivuvUvavoDuvevede.StopRecording")
                steps.append("waitevent VarivuvUvavoDuvevede.OnRecordingFinished timeout=60")
            else:
                steps.append("VarivuvUvavoDuvevede.StopRecording_NativeAPI")
        # A setting the encoder refuses ends that recording by itself, and an existing file stays as it was.
        kept = os.path.join(folder, "kept.mp4")
        with open(kept, "wb") as out:
            out.write(b"an earlier recording")
        steps.append(start.format(file=kept, width=320, height=180, audio="false", last=0,
                                  extra=" EncoderSettings=(VideoBitrate=0,RCMode=RC_Bitrate)"))
        answers.append("True")
        steps.append("wait frames=30")
        steps.append("VarivuvUvavoDuvevede.IsRecordingInProgress")
        answers.append("False")
        content_file = os.path.join(folder, "cycles.content")
        with open(content_file, "w") as out:
            out.write("\n".join(steps) + "\n")

        result = subprocess.run(game + ["-level=Demo", f"-contentfile={content_file}"], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace")
        output = result.stdout
        judge(output, result.returncode, 0)
        got = re.findall(r"^> VarivuvUvavoDuvevede\.(?:StartRecordingRenderTarget|IsRecordingInProgress)\(.*\n  ReturnValue = (\w+)$",
                         output, re.M)
        if got != answers:
            first = next((i for i, (a, b) in enumerate(zip(got, answers)) if a != b), min(len(got), len(answers)))
            fail(f"answer {first} of the starts and queries differs: got {got[first:first + 3]}, expected "
                 f"{answers[first:first + 3]} ({len(got)} answers, {len(answers)} expected)", output)
        if os.path.exists(os.path.join(folder, "refused.mp4")):
            fail("a refused start made a file", output)
        with open(kept, "rb") as kept_file:
            if kept_file.read() != b"an earlier recording":
                fail("a start the encoder refused changed the existing file", output)
        # Each recording lasts a few dozen game frames, and its pictures carry the times the game drew them: on a
        # busy machine the game falls behind its rate, so the first pictures come at uneven gaps that are a large
        # part of so short a clip, and its average rate says little about its frame count. Each file must play
        # whole; the pace of a recording is the interrupt check's and the real-time benchmark's to judge.
        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            for movie, (info, why) in zip(files, pool.map(lambda movie: probe(movie, None), files)):
                if not info:
                    fail(f"{os.path.basename(movie)} {why}", output)
        print(f"{len(files)} recordings in one process, every file whole; {output.count('ReturnValue = False')} refusals")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("run")
    run.add_argument("--expect")
    run.add_argument("--exit", type=int, default=0)
    interrupt = commands.add_parser("interrupt")
    interrupt.add_argument("--signal", default="TERM", choices=["INT", "TERM"])
    cycles = commands.add_parser("cycles")
    cycles.add_argument("--count", type=int, default=200)
    argv = sys.argv[1:]
    if "--" not in argv:
        parser.error("the game's command line follows --")
    split = argv.index("--")
    args = parser.parse_args(argv[:split])
    game = argv[split + 1:]
    {"run": command_run, "interrupt": command_interrupt, "cycles": command_cycles}[args.command](args, game)


if __name__ == "__main__":
    main()
