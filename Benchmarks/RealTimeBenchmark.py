#!/usr/bin/env python3
"""Records the demo level in real time through the game program and reports whether each recording kept pace.

Recordings, by kind (--only chooses kinds, --presets and --grids narrow them):
  rendertarget  the level's render target (1280 x 720 half floats, scaled) at every preset
  camera        the level's PlayerCamera at Performance, DefaultQuality, HighQuality, Quality2K, Quality2K_60FPS,
                and at 3840 x 2160, 30 per second (named 3840x2160@30)
  viewport      the game's viewport at the same presets, the window at the preset's size
  grid          4, 9 and 16 of the level's cameras (its five, repeated in turn) as one 1920 x 1080 picture at 30

Per recording, read back from the file: the video frames against the stream's duration x the recording's rate,
the frame rate that the H.264 stream declares, and the share of frame intervals that differ from the capture
interval by a game tick (1/60 s) or more (with the shares shorter and longer by half a tick or more beside it);
from the program: the read-backs the frame grabber lost (overwritten before they were mapped), the peak resident
memory, and the CPU seconds spent while it recorded by the game thread, the render thread, the renderer's pool
(in sum, and the busiest pool thread's share of the wall time), the RHI's draw workers, and the encoder, writer
and H.264 threads. --threads lists every thread of each recording on its own (for instance the per-thread CPU of
a 1080p60 camera recording: --only camera --presets HighQuality --threads).

    Benchmarks/RealTimeBenchmark.py [--build build-bench] [--seconds 10] [--only camera,grid]
        [--presets Performance,HighQuality] [--grids 4,9] [--threads] [--keep FOLDER]

Other programs on the machine share its cores: say how busy it was when quoting the figures (the load is printed
at the start and at the end).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

PRESETS = [
    ("Performance", 30, (1280, 720)),
    ("DefaultQuality", 30, (1920, 1080)),
    ("HighQuality", 60, (1920, 1080)),
    ("Quality2K", 30, (2560, 1440)),
    ("Quality2K_60FPS", 60, (2560, 1440)),
    ("Quality4K", 30, (3840, 2160)),
    ("Quality4K_60FPS", 60, (3840, 2160)),
]
SCENE_PRESETS = ["Performance", "DefaultQuality", "HighQuality", "Quality2K", "Quality2K_60FPS"]
KINDS = ["rendertarget", "camera", "viewport", "grid"]
GRIDS = [4, 9, 16]
CAMERA = "PlayerCamera"
DEMO_CAMERAS = ["PlayerCamera", "Camera_Left", "Camera_Right", "Camera_Top", "CineCamera"]
# The game program presents 60 frames a second: one game tick.
GAME_TICK = 1.0 / 60.0
RECORDER = "VarivuvUvavoDuvevede"
FORCE_ENCODER = (f"-ini:Engine:[/Script/{RECORDER}.{RECORDER}Settings]:bForceHardwareAccelerationForAllVendors=True")

# Thread groups by the names the program and its stand-in set (at most 15 characters). The renderer's pool threads
# are named RenderWorker, or carry the render thread's name where they inherit it; the render thread itself is the
# first thread of that name.
GROUPS = ["game", "render", "pool", "draw", "encoder", "writer", "h264", "other"]


def group_of(tid, pid, name, render_tid):
    if tid == pid:
        return "game"
    if tid == render_tid:
        return "render"
    if name in ("RenderWorker", "RenderThread"):
        return "pool"
    if name == "RHIDrawWorker":
        return "draw"
    if name.startswith("RuntimeEncoder"):
        return "encoder"
    if name == "MFSinkWriter":
        return "writer"
    if name == "MFEncoderWorker":
        return "h264"
    return "other"


def load():
    with open("/proc/loadavg") as f:
        fields = f.read().split()
    return f"load average {fields[0]} {fields[1]} {fields[2]} (1, 5, 15 min) on {os.cpu_count()} cores"


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


class Sampler:
    """Samples the CPU seconds of every thread of a process and its peak resident memory every 50 ms."""

    def __init__(self, pid):
        self.pid = pid
        self.names = {}
        self.samples = []  # (monotonic time, {tid: CPU seconds})
        self.peak_kb = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.is_set():
            self.sample()
            self.stop.wait(0.05)

    def sample(self):
        task = f"/proc/{self.pid}/task"
        cpu = {}
        for tid in (os.listdir(task) if os.path.isdir(task) else []):
            name = read(f"{task}/{tid}/comm")
            stat = read(f"{task}/{tid}/schedstat")
            if name is None or stat is None:
                continue
            self.names.setdefault(int(tid), name.strip())
            cpu[int(tid)] = int(stat.split()[0]) / 1e9
        for line in (read(f"/proc/{self.pid}/status") or "").splitlines():
            if line.startswith("VmHWM:"):
                self.peak_kb = max(self.peak_kb, int(line.split()[1]))
        if cpu:
            self.samples.append((time.monotonic(), cpu))

    def finish(self):
        self.stop.set()
        self.thread.join()

    def at(self, moment):
        """Every thread's CPU seconds at the last sample before moment (a thread that ended keeps its last reading)."""
        seen = {}
        for when, cpu in self.samples:
            if when > moment:
                break
            seen.update(cpu)
        return seen


def probe(path, rate):
    result = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                             "stream=nb_read_packets,duration,width,height", "-of", "json", path],
                            capture_output=True, text=True)
    streams = json.loads(result.stdout or "{}").get("streams", [])
    if not streams:
        return None
    s = streams[0]
    info = {"frames": int(s.get("nb_read_packets", 0)), "duration": float(s.get("duration", 0) or 0),
            "declared": declared_rate(path), "size": f"{s.get('width')}x{s.get('height')}"}
    info.update(intervals(path, rate))
    return info


def declared_rate(path):
    """Frames per second from the H.264 stream's own timing information (time_scale / 2 num_units_in_tick)."""
    trace = subprocess.run(["ffmpeg", "-v", "trace", "-i", path, "-c", "copy", "-bsf:v", "trace_headers", "-frames:v", "1",
                            "-f", "null", "-"], capture_output=True, text=True).stderr
    units = scale = None
    for line in trace.splitlines():
        fields = line.split()
        if "num_units_in_tick" in fields and units is None:
            units = int(fields[-1])
        elif "time_scale" in fields and scale is None:
            scale = int(fields[-1])
    return scale / (2.0 * units) if units and scale else 0.0


def intervals(path, rate):
    """The shares of frame intervals (presentation times in the file) off the capture interval by a game tick or more,
    and shorter or longer than it by half a tick or more."""
    result = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time",
                             "-of", "csv=p=0", path], capture_output=True, text=True)
    times = sorted(float(v) for v in result.stdout.split() if v.replace(".", "", 1).isdigit())
    gaps = [b - a for a, b in zip(times, times[1:])]
    if not gaps:
        return {"off_tick": None, "short": None, "long": None}
    capture = 1.0 / rate
    # A hair under a tick, so times rounded to the file's time base still count.
    off = sum(1 for g in gaps if abs(g - capture) >= GAME_TICK * 0.95)
    short = sum(1 for g in gaps if g <= capture - GAME_TICK / 2)
    long = sum(1 for g in gaps if g >= capture + GAME_TICK / 2)
    return {"off_tick": off / len(gaps), "short": short / len(gaps), "long": long / len(gaps)}


def recordings(args):
    """(kind, label, rate, content call that starts the recording, extra game switches) for the chosen subset."""
    wanted_presets = set(args.presets.split(",")) if args.presets else None
    wanted_grids = [int(n) for n in args.grids.split(",")] if args.grids else GRIDS
    chosen = []

    def preset_wanted(name):
        return wanted_presets is None or name in wanted_presets

    for kind in args.only.split(","):
        if kind not in KINDS:
            sys.exit(f"unknown kind {kind}: choose from {','.join(KINDS)}")
        for name, rate, size in PRESETS:
            if not preset_wanted(name):
                continue
            if kind == "rendertarget":
                chosen.append((kind, name, rate, f"{RECORDER}.StartRecordingRenderTargetWithPreset "
                                                 f"RenderTarget=DemoRenderTarget Preset={name} OutFilename={{out}}", []))
            elif kind == "camera" and name in SCENE_PRESETS:
                chosen.append((kind, name, rate, f"{RECORDER}.StartRecordingCameraWithPreset Camera={CAMERA} "
                                                 f"Preset={name} OutFilename={{out}} RenderChannel=Default", []))
            elif kind == "viewport" and name in SCENE_PRESETS:
                chosen.append((kind, name, rate, f"{RECORDER}.StartRecordingWithPreset Preset={name} OutFilename={{out}} "
                                                 f"bRecordUI=false", [f"-ResX={size[0]}", f"-ResY={size[1]}"]))
        if kind == "camera" and preset_wanted("3840x2160@30"):
            chosen.append((kind, "3840x2160@30", 30, f"{RECORDER}.StartRecordingCamera Camera={CAMERA} OutFilename={{out}} "
                                                     f"TargetFPS=30 Width=3840 Height=2160 bEnableAudioRecording=true "
                                                     f"ScreenPercentage=100 RenderChannel=Default", []))
        if kind == "grid":
            for count in wanted_grids:
                cameras = ",".join(DEMO_CAMERAS[i % len(DEMO_CAMERAS)] for i in range(count))
                chosen.append((kind, f"{count} cameras", 30, f"{RECORDER}.StartRecordingMultipleCameras Cameras=({cameras}) "
                                                            f"OutFilename={{out}} TargetFPS=30 Width=1920 Height=1080 "
                                                            f"bEnableAudioRecording=true ScreenPercentage=100", []))
    return chosen


def run(game, folder, index, recording, seconds):
    kind, label, rate, start, switches = recording
    out = os.path.join(folder, f"{index:02d}-{kind}-{label.replace(' ', '').replace('@', 'at')}.mp4")
    content = (f"{start.format(out=out)}; wait seconds={seconds}; {RECORDER}.StopRecording; "
               f"waitevent {RECORDER}.OnRecordingFinished timeout=600")
    command = [game, "-level=Demo", f"-saveddir={folder}", f"-content={content}", FORCE_ENCODER, "-rhistats"] + switches
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    # A program that never finishes is ended, so one stuck recording does not hold up the rest.
    watchdog = threading.Timer(seconds * 10 + 600, process.kill)
    watchdog.start()
    sampler = Sampler(process.pid)
    lines, marks = [], {}
    for line in process.stdout:
        lines.append(line)
        if line.startswith(f"> {RECORDER}.Start"):
            marks.setdefault("start", time.monotonic())
        elif line.startswith(f"> {RECORDER}.StopRecording"):
            marks.setdefault("stop", time.monotonic())
    process.wait()
    watchdog.cancel()
    sampler.finish()
    output = "".join(lines)
    lost = next((int(l.split()[1]) for l in lines if l.startswith("RHI:")), None)
    result = {"code": process.returncode, "output": output, "lost": lost, "peak_mb": sampler.peak_kb / 1024,
              "info": probe(out, rate) if os.path.exists(out) else None, "threads": []}
    if "start" in marks and "stop" in marks:
        before, after = sampler.at(marks["start"]), sampler.at(marks["stop"])
        wall = marks["stop"] - marks["start"]
        named_render = sorted(t for t, n in sampler.names.items() if n == "RenderThread")
        render_tid = named_render[0] if named_render else None
        for tid, used in sorted(after.items()):
            name = sampler.names.get(tid, "?")
            cpu = used - before.get(tid, 0.0)
            result["threads"].append((tid, name, group_of(tid, process.pid, name, render_tid), cpu, cpu / wall if wall else 0.0))
    return result


def percent(share):
    return "?" if share is None else f"{share * 100:.0f}%"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build-bench", help="build folder holding the game program")
    parser.add_argument("--seconds", type=float, default=10.0, help="seconds recorded per recording")
    parser.add_argument("--only", default=",".join(KINDS), help=f"comma-separated kinds ({','.join(KINDS)})")
    parser.add_argument("--presets", default="", help="comma-separated preset names (and 3840x2160@30); all when empty")
    parser.add_argument("--grids", default="", help="comma-separated camera counts of the grids; 4,9,16 when empty")
    parser.add_argument("--threads", action="store_true", help="also list every thread's CPU of each recording")
    parser.add_argument("--keep", default="", help="folder to keep the recordings in (a temporary one otherwise)")
    args = parser.parse_args()
    game = os.path.join(args.build, "Platform", "Programs", "Game", "Game")
    if not os.access(game, os.X_OK):
        sys.exit(f"no game program at {game}: build it first (make bench)")
    chosen = recordings(args)
    print(f"{load()} at the start; {args.seconds:g} s per recording", flush=True)
    header = (f"{'recording':26} {'size':>9} {'frames':>6} {'of dur*rate':>11} {'ratio':>5} {'declared':>8} {'off>=tick':>9} "
              f"{'short/long':>10} {'lost rb':>7} {'peak MB':>7} " + " ".join(f"{g:>7}" for g in GROUPS)
              + f" {'render%':>7} {'pool max%':>9}  (CPU s while recording)")
    print(header, flush=True)
    with tempfile.TemporaryDirectory(prefix="ZorvaRealTime") as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        for index, recording in enumerate(chosen):
            kind, label, rate = recording[0], recording[1], recording[2]
            title = f"{kind} {label}"
            r = run(game, folder, index, recording, args.seconds)
            info = r["info"]
            if not info or r["code"] != 0:
                print(f"{title:26} no file (exit {r['code']})\n{r['output'][-2000:]}", flush=True)
                continue
            expected = info["duration"] * rate
            cpu = {g: 0.0 for g in GROUPS}
            for _, _, group, used, _ in r["threads"]:
                cpu[group] += used
            render_share = sum(s for _, _, g, _, s in r["threads"] if g == "render")
            pool_max = max((s for _, _, g, _, s in r["threads"] if g == "pool"), default=0.0)
            print(f"{title:26} {info['size']:>9} {info['frames']:>6} {expected:>11.1f} "
                  f"{info['frames'] / expected if expected else 0:>5.2f} {info['declared']:>8.2f} {percent(info['off_tick']):>9} "
                  f"{percent(info['short']) + '/' + percent(info['long']):>10} {r['lost'] if r['lost'] is not None else '?':>7} "
                  f"{r['peak_mb']:>7.0f} " + " ".join(f"{cpu[g]:>7.2f}" for g in GROUPS)
                  + f" {render_share * 100:>6.0f}% {pool_max * 100:>8.0f}%", flush=True)
            if args.threads:
                for tid, name, group, used, share in r["threads"]:
                    print(f"    {tid:>8} {name:16} {group:8} {used:>7.2f} s {share * 100:>5.0f}% of the recording's wall time")
    print(f"{load()} at the end", flush=True)


if __name__ == "__main__":
    main()
