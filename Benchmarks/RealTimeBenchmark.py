#!/usr/bin/env python3
"""Records each quality preset in real time through the game program and reports whether it kept pace.

For every preset the game program runs the demo level and records its render target (1280 x 720 half floats,
scaled to the preset's size) with the tone on the main submix for a number of seconds. Per preset it prints:
the video frames in the file against the stream's duration x the preset's rate, the frame rate that the H.264
stream declares, the read-backs the frame grabber lost (overwritten before they were mapped), the program's peak
resident memory, and the CPU time of the game, render, draw-worker, encoder, writer and H.264 encoder threads.

    Benchmarks/RealTimeBenchmark.py [--build build-bench] [--seconds 10] [--presets Performance,Quality4K]

Other programs on the machine share its cores: say how busy it was when quoting the figures (the load average is
printed with them).
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

PRESETS = [
    ("Performance", 30, "1280x720"),
    ("DefaultQuality", 30, "1920x1080"),
    ("HighQuality", 60, "1920x1080"),
    ("Quality2K", 30, "2560x1440"),
    ("Quality2K_60FPS", 60, "2560x1440"),
    ("Quality4K", 30, "3840x2160"),
    ("Quality4K_60FPS", 60, "3840x2160"),
]

# Thread names as the program and its stand-in set them (at most 15 characters).
GROUPS = [
    ("game", lambda tid, pid, name: tid == pid),
    ("render", lambda tid, pid, name: name == "RenderThread"),
    ("draw", lambda tid, pid, name: name == "RHIDrawWorker"),
    ("encoder", lambda tid, pid, name: name.startswith("RuntimeEncoder")),
    ("writer", lambda tid, pid, name: name == "MFSinkWriter"),
    ("h264", lambda tid, pid, name: name == "MFEncoderWorker"),
]
FORCE_ENCODER = ("-ini:Engine:[/Script/VarivuvUvavoDuvevede.VarivuvUvavoDuvevedeSettings]:"
                 "bForceHardwareAccelerationForAllVendors=True")


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def sample(pid, threads):
    """CPU seconds of every thread seen so far (the last reading of threads that have ended) and VmHWM in kB."""
    for tid in os.listdir(f"/proc/{pid}/task") if os.path.isdir(f"/proc/{pid}/task") else []:
        name = read(f"/proc/{pid}/task/{tid}/comm")
        stat = read(f"/proc/{pid}/task/{tid}/schedstat")
        if name is None or stat is None:
            continue
        threads[int(tid)] = (name.strip(), int(stat.split()[0]) / 1e9)
    status = read(f"/proc/{pid}/status") or ""
    for line in status.splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return None


def probe(path):
    result = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                             "stream=nb_read_packets,r_frame_rate,duration,width,height", "-of", "json", path],
                            capture_output=True, text=True)
    streams = json.loads(result.stdout or "{}").get("streams", [])
    if not streams:
        return None
    s = streams[0]
    return {"frames": int(s.get("nb_read_packets", 0)), "duration": float(s.get("duration", 0) or 0),
            "declared": declared_rate(path), "size": f"{s.get('width')}x{s.get('height')}"}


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


def run_preset(game, folder, preset, seconds):
    out = os.path.join(folder, preset + ".mp4")
    content = (f"VarivuvUvavoDuvevede.StartRecordingRenderTargetWithPreset RenderTarget=DemoRenderTarget "
               f"Preset={preset} OutFilename={out}; wait seconds={seconds}; VarivuvUvavoDuvevede.StopRecording; "
               f"waitevent VarivuvUvavoDuvevede.OnRecordingFinished timeout=600")
    command = [game, "-level=Demo", f"-saveddir={folder}", f"-content={content}", FORCE_ENCODER, "-rhistats"]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    threads, peak = {}, 0
    started = time.monotonic()
    while process.poll() is None:
        peak = max(peak, sample(process.pid, threads) or 0)
        time.sleep(0.05)
    wall = time.monotonic() - started
    output = process.stdout.read()
    lost = None
    for line in output.splitlines():
        if line.startswith("RHI:"):
            lost = int(line.split()[1])
    cpu = {}
    for tid, (name, seconds_used) in threads.items():
        group = next((g for g, match in GROUPS if match(tid, process.pid, name)), "other")
        cpu[group] = cpu.get(group, 0.0) + seconds_used
    return probe(out), lost, peak, cpu, wall, process.returncode, output


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build-bench", help="build folder holding the game program")
    parser.add_argument("--seconds", type=float, default=10.0, help="seconds recorded per preset")
    parser.add_argument("--presets", default=",".join(p[0] for p in PRESETS), help="comma-separated preset names")
    args = parser.parse_args()
    game = os.path.join(args.build, "Platform", "Programs", "Game", "Game")
    if not os.access(game, os.X_OK):
        sys.exit(f"no game program at {game}: build it first (make bench)")
    wanted = args.presets.split(",")
    print(f"{os.cpu_count()} cores visible, load average {os.getloadavg()[0]:.1f} at the start; {args.seconds:g} s per preset")
    header = (f"{'preset':16} {'size':>9} {'frames':>7} {'of dur*rate':>11} {'declared':>8} {'lost rb':>7} "
              f"{'peak MB':>7} " + " ".join(f"{g:>7}" for g, _ in GROUPS) + f" {'other':>7}  (CPU s)")
    print(header)
    with tempfile.TemporaryDirectory(prefix="ZorvaRealTime") as folder:
        for name, rate, size in PRESETS:
            if name not in wanted:
                continue
            info, lost, peak, cpu, wall, code, output = run_preset(game, folder, name, args.seconds)
            if not info or code != 0:
                print(f"{name:16} no file (exit {code})\n{output[-2000:]}")
                continue
            expected = info["duration"] * rate
            print(f"{name:16} {info['size']:>9} {info['frames']:>7} {expected:>11.1f} {info['declared']:>8.2f} "
                  f"{lost if lost is not None else '?':>7} {peak / 1024:>7.0f} "
                  + " ".join(f"{cpu.get(g, 0.0):>7.2f}" for g, _ in GROUPS) + f" {cpu.get('other', 0.0):>7.2f}"
                  + f"   achieved {info['frames'] / info['duration'] if info['duration'] else 0:.1f} fps")
    print(f"load average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
