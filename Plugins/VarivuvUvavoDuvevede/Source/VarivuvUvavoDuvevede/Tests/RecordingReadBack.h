// Reads a finished recording back through libavformat/libavcodec: its streams, every decoded video frame's
// colour at chosen points, and the presented span of each stream.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FReadBackStream
{
	std::string Codec;
	int Width = 0;
	int Height = 0;
	int SampleRate = 0;
	int Channels = 0;
	// Decoded video frames, or decoded audio frames (in samples per channel) for audio.
	int64_t Frames = 0;
	int64_t AudioSamples = 0;
	// Video: frames per second as the H.264 stream's timing information declares them.
	double DeclaredFrameRate = 0;
	// The largest sample magnitude of the decoded audio after its first 0.1 seconds (the coder's start-up).
	float AudioPeak = 0;
	// From the first presented sample to the end of the last, in seconds.
	double Span = 0;
	// Where the first presented sample begins and where the last one ends, in seconds from the file's start.
	double Start = 0;
	double End = 0;
};

struct FReadBackFile
{
	bool bOpened = false;
	FReadBackStream Video;
	FReadBackStream Audio;
	bool bHasVideo = false;
	bool bHasAudio = false;
	// Per decoded video frame, in presentation order: the RGB colour at each requested point.
	std::vector<std::vector<uint32_t>> Colours;
};

// Points are (x, y) in pixels of the decoded picture. Colours are 0xRRGGBB.
FReadBackFile ReadRecording(const std::string& Path, const std::vector<std::pair<int, int>>& Points = {});

inline int ColourDistance(uint32_t A, uint32_t B)
{
	auto C = [](uint32_t V, int Shift) { return int((V >> Shift) & 0xff); };
	int D = 0;
	for (int Shift : {0, 8, 16})
	{
		const int E = C(A, Shift) - C(B, Shift);
		D = E < 0 ? (D > -E ? D : -E) : (D > E ? D : E);
	}
	return D;
}
