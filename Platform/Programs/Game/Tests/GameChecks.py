#!/usr/bin/env python3
"""Runs the game program as a person or a script would and judges what it did.

  GameChecks.py run [--expect REGEX] [--exit N] [--nearer A,B,C] [--object-mask FILE] -- <game> <switches...>
      The program must exit with N (0), print REGEX (searched across lines) and no sanitizer report.
      "{scratch}" in a switch or a file names a fresh folder of the run's own. --nearer: recording A's picture is
      nearer to B's than to C's. --object-mask: the recording shows the demo level's custom-stencil mask.
  GameChecks.py listing --headers DIR... -- <game> -level=Demo -list <switches...>
      The listing switch's output for the demo level against the reflected declarations of the headers under DIR
      (read by the header tool's own parser) and against what the demo level holds.
  GameChecks.py readme --readme FILE --switch S -- <game> <switches...>
      Runs every content example of the README (fenced as content) in the demo level as it is written there; each
      must run without error, every start must return True and every recording must play. The README must name S.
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


def picture(path, frames, width=80, height=45):
    """The middle frame of a recording, scaled down, as RGB bytes."""
    result = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-vf", f"select=eq(n\\,{frames // 2}),scale={width}:{height}",
         "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True)
    if result.returncode != 0 or len(result.stdout) != width * height * 3:
        fail(f"cannot read a picture of {path}: {result.stderr.decode(errors='replace')[:300]}")
    return result.stdout


def distance(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


def played_picture(path, output):
    info, why = probe(path)
    if not info:
        fail(f"{os.path.basename(path)} {why}", output)
    return picture(path, info["frames"])


def check_nearer(files, output):
    a, b, c = (played_picture(path, output) for path in files)
    near, far = distance(a, b), distance(a, c)
    if not near < far:
        fail(f"{files[0]} is not nearer to {files[1]} ({near:.1f}) than to {files[2]} ({far:.1f})", output)
    print(f"{os.path.basename(files[0])}: {near:.1f} from {os.path.basename(files[1])}, {far:.1f} from {os.path.basename(files[2])}")


def check_object_mask(path, output):
    """The demo level's stencil mask: black where nothing is marked, stencil 1 as (1, 97, 151) and stencil 2 as
    (2, 194, 46), as far as the moving objects are in sight. A lit picture has a bright floor; the mask has no
    bright grey at all."""
    rgb = played_picture(path, output)
    pixels = [rgb[i:i + 3] for i in range(0, len(rgb), 3)]
    grey = sum(1 for r, g, b in pixels if min(r, g, b) > 100)
    dark = sum(1 for r, g, b in pixels if max(r, g, b) < 40)
    # Motion blur and the scaling soften the colours towards black; red stays near 0 either way.
    marked = {1: sum(1 for r, g, b in pixels if r < 40 and b > 50 and b > g),
              2: sum(1 for r, g, b in pixels if r < 40 and g > 50 and g > b)}
    if grey or dark < 0.8 * len(pixels) or not any(marked.values()):
        fail(f"{path} shows no stencil mask: {grey} grey, {dark} dark of {len(pixels)} pixels, marked {marked}", output)
    print(f"{os.path.basename(path)}: stencil mask, {dark} dark pixels of {len(pixels)}, marked {marked}")


def command_run(args, game):
    # "{scratch}" in the game's switches names a fresh folder of this run's own.
    folder = tempfile.mkdtemp(prefix="zorva-game-")
    try:
        game = [part.replace("{scratch}", folder) for part in game]
        result = subprocess.run(game, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        judge(result.stdout, result.returncode, args.exit, args.expect)
        for files in args.nearer or []:
            check_nearer([f.replace("{scratch}", folder) for f in files.split(",")], result.stdout)
        for path in args.object_mask or []:
            check_object_mask(path.replace("{scratch}", folder), result.stdout)
        sys.stdout.write(result.stdout)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def load_header_tool():
    """The header tool as a module, imported from its own folder."""
    import importlib
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "HeaderTool")
    if folder not in sys.path:
        sys.path.insert(0, folder)
    return importlib.import_module("HeaderTool")


def reflected_declarations(folders):
    """The UCLASSes and UENUMs of every header under the folders (tests aside), as the header tool reads them."""
    tool = load_header_tool()
    classes, structs, enums = {}, {}, {}
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs[:] = [d for d in dirs if d not in ("Tests", "Inc")]
            for name in sorted(files):
                if not name.endswith(".h"):
                    continue
                with open(os.path.join(root, name), encoding="utf-8") as header:
                    text = header.read()
                if "GENERATED_BODY" not in text and "UENUM" not in text:
                    continue
                records, header_enums, _ = tool.parse_header(text)
                classes.update({r.name: r for r in records if r.kind == "class"})
                structs.update({r.name: r for r in records if r.kind == "struct"})
                enums.update({e.name: e for e in header_enums})
    return tool, classes, structs, enums


def expected_signature(tool, function):
    """A function's line in the listing, from its declaration: inputs with their defaults, then the results."""
    inputs, results = [], []
    for param in function.params:
        item = f"{param.name}: {param.cpp_type}"
        if param.is_ref and not param.is_const:
            results.append(item)
            continue
        if param.has_default and param.default is not None and tool.default_text(param.default) is not None:
            item += f" = {tool.default_text(param.default)}"
        if param.cpp_type == "FLatentActionInfo" or function.meta.get("LatentInfo") == param.name:
            item = f"[{item}, filled in: resumes the runner (waitlatent)]"
        elif function.meta.get("WorldContext") == param.name:
            item = f"[{item}, filled in: the level's world]"
        inputs.append(item)
    if function.ret and function.ret != "void":
        results.append(f"ReturnValue: {('const ' if function.ret_const else '') + function.ret}")
    line = function.name + (" " + ", ".join(inputs) if inputs else "")
    return line + (" -> " + ", ".join(results) if results else "")


def listing_sections(output):
    """The listing's sections: name -> lines; the function section keeps its class headings as lines too."""
    sections, current = {}, None
    for line in output.splitlines():
        match = re.match(r"^(Functions|Events|Enumerations|Structures|Level|Render targets|Assets)\b.*", line)
        if match:
            current = sections.setdefault(match.group(1), [])
        elif current is not None and line.startswith("  "):
            current.append(line)
    return sections


def command_listing(args, game):
    result = subprocess.run(game, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    judge(result.stdout, result.returncode, 0)
    output = result.stdout
    if "Ran 0 frames." not in output:
        fail("the listing switch ran frames", output)
    tool, classes, structs, enums = reflected_declarations(args.headers)
    sections = listing_sections(output)

    def chain(name):
        while name in classes:
            yield classes[name]
            name = classes[name].base

    def functions_of(name, static):
        seen = {}
        for record in chain(name):
            for function in record.funcs:
                if function.name not in seen and (static is None or function.is_static == static):
                    seen[function.name] = function
        return sorted(seen.values(), key=lambda f: f.name)

    listed, heading = {}, None
    for line in sections.get("Functions", []):
        if line.startswith("    "):
            listed[heading].append(line.strip())
        else:
            heading = line.strip()
            listed[heading] = []
    expected = {}
    subsystems = [n for n in classes if any(r.name == "UEngineSubsystem" for r in list(chain(n))[1:])]
    for name in subsystems:
        expected[f"{tool.strip_prefix(name)} (engine subsystem)"] = functions_of(name, None)
    for name, record in classes.items():
        if name not in subsystems and any(f.is_static for f in record.funcs):
            expected[f"{tool.strip_prefix(name)} (library)"] = [f for f in record.funcs if f.is_static]
    level_classes = {line.split(": ")[1].split(",")[0] for line in sections.get("Level", []) if ": " in line}
    for heading in listed:
        match = re.match(r"^(\w+) \(on (?:the level's|a value a call gave back)", heading)
        if match:
            name = match.group(1)
            declared = next((n for n in classes if tool.strip_prefix(n) == name), None)
            if not declared:
                fail(f"the listing has functions of {name}, which no header declares", output)
            expected[heading] = functions_of(declared, False if "gave back" in heading else None)
    for name in level_classes:
        declared = next((n for n in classes if tool.strip_prefix(n) == name), None)
        if declared and functions_of(declared, None) and not any(h.startswith(name + " (on the level's") for h in listed):
            fail(f"the level's {name} objects have functions that the listing leaves out", output)
    for heading, functions in sorted(expected.items()):
        want = sorted(expected_signature(tool, f) for f in sorted(functions, key=lambda f: f.name))
        got = sorted(listed.get(heading, []))
        if want != got:
            missing = [w for w in want if w not in got]
            extra = [g for g in got if g not in want]
            fail(f"{heading}: the listing differs from the declarations; missing {missing[:3]}, not declared {extra[:3]}", output)
    unexpected = [h for h in listed if h not in expected]
    if unexpected:
        fail(f"the listing has functions no header declares for {unexpected}", output)

    events = sorted(f"  {tool.strip_prefix(n)}.{p.name}" for n in subsystems for r in chain(n) for p in r.props
                    if "BlueprintAssignable" in p.keys)
    if sorted(sections.get("Events", [])) != events:
        fail(f"the events differ from the declarations: {events}", output)
    for line in sections.get("Enumerations", []):
        name, _, values = line.strip().partition(": ")
        if name not in enums or values.split(", ") != [e[0] if isinstance(e, tuple) else e.name for e in enums[name].entries]:
            fail(f"enumeration {name} differs from its declaration", output)

    for line in sections.get("Structures", []):
        name, _, fields = line.strip().partition(": ")
        if name in structs and [f.split(" = ")[0] for f in fields.split(", ")] != [f"{p.name}: {p.cpp_type}" for p in structs[name].props]:
            fail(f"structure {name} differs from its declaration", output)
    # An encoder-settings value left as it is holds the DefaultQuality preset's settings.
    if ("  FRuntimeEncoderSettings: VideoBitrate: int32 = 20000000, Profile: ERuntimeEncoderProfile = Profile_High, "
            "RCMode: ERuntimeEncoderRCMode = RC_Quality, TargetQuality: int32 = 80, WIN_QualityVsSpeed: int32 = 80, "
            "WIN_bUseLowLatencyEncoding: bool = False, KEYFRAME_INTERVAL: int32 = 10") not in sections.get("Structures", []):
        fail("the listing does not give the encoder settings' defaults", output)

    # What the demo level holds, as content names it.
    level = "\n".join(sections.get("Level", []))
    for actor, component in [("CineCamera", "CameraComponent: CineCameraComponent"), ("Camera_Left", "CameraComponent: CameraComponent"),
                             ("Camera_Right", "CameraComponent: CameraComponent"), ("Camera_Top", "CameraComponent: CameraComponent"),
                             ("PlayerCamera", "CameraComponent: CameraComponent"),
                             ("RedCube", "StaticMeshComponent: StaticMeshComponent, custom depth stencil 1"),
                             ("GoldSphere", "StaticMeshComponent: StaticMeshComponent, custom depth stencil 2")]:
        if not re.search(rf"^  {actor}: \w+\n(?:    .*\n)*?    {re.escape(component)}$", level + "\n", re.M):
            fail(f"the level listing has no {actor} with {component}", output)
    if sections.get("Render targets") != ["  DemoRenderTarget: 1280 x 720, PF_FloatRGBA"]:
        fail("the listing's render targets are not the demo level's", output)
    if "  /VarivuvUvavoDuvevede/M_RVRStencil.M_RVRStencil: Material" not in sections.get("Assets", []):
        fail("the listing's assets leave out the plug-in's materials", output)
    print(f"listing matches {sum(len(f) for f in expected.values())} declared functions of {len(expected)} classes, "
          f"{len(events)} events and the demo level")


def command_readme(args, game):
    with open(args.readme, encoding="utf-8") as readme:
        text = readme.read()
    if args.switch not in text:
        fail(f"the README does not give the switch {args.switch}")
    examples = re.findall(r"^```content\n(.*?)^```$", text, re.M | re.S)
    if not examples:
        fail("the README has no content examples")
    for number, example in enumerate(examples, 1):
        folder = tempfile.mkdtemp(prefix="zorva-game-readme-")
        try:
            content_file = os.path.join(folder, "example.content")
            with open(content_file, "w", encoding="utf-8") as out:
                out.write(example)
            saved = os.path.join(folder, "Saved")
            result = subprocess.run(game + ["-level=Demo", f"-saveddir={saved}", f"-contentfile={content_file}"],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
            output = f"README example {number}:\n{example}\n{result.stdout}"
            # A refused start says more than the wait that then times out.
            refused = re.search(r"^> (\S+\.Start\w*)\(.*\n  ReturnValue = False$", result.stdout, re.M)
            if refused:
                fail(f"README example {number}: {refused.group(1)} returned False", output)
            judge(output, result.returncode, 0)
            movies = sorted(os.path.join(root, name) for root, _, names in os.walk(folder) for name in names if name.endswith(".mp4"))
            if "Start" in example and not movies:
                fail(f"README example {number} wrote no recording", output)
            for movie in movies:
                info, why = probe(movie)
                if not info:
                    fail(f"README example {number}: {os.path.relpath(movie, folder)} {why}", output)
            print(f"README example {number}: ran, {len(movies)} recordings play: "
                  + ", ".join(os.path.relpath(m, folder) for m in movies))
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
    run.add_argument("--nearer", action="append")
    run.add_argument("--object-mask", action="append")
    listing = commands.add_parser("listing")
    listing.add_argument("--headers", nargs="+", required=True)
    readme = commands.add_parser("readme")
    readme.add_argument("--readme", required=True)
    readme.add_argument("--switch", required=True)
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
    {"run": command_run, "interrupt": command_interrupt, "cycles": command_cycles, "listing": command_listing,
     "readme": command_readme}[args.command](args, game)


if __name__ == "__main__":
    main()
