// Reads an MP4 file back through libavformat, for the tests' checks on what the writer produced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FMp4Stream
{
	std::string Type; // "video" or "audio"
	std::string Codec;
	int Profile = -1; // FFmpeg's profile number (H.264: 66, 77, 100)
	int Width = 0;
	int Height = 0;
	int SampleRate = 0;
	int Channels = 0;
	bool bFullRange = false;
	bool bBT709 = false;
	int64_t Packets = 0;
	// Presentation times and durations of the packets, in 100 ns, in decode order.
	std::vector<int64_t> Times;
	std::vector<int64_t> Durations;
	// The stream's presented duration, in 100 ns.
	int64_t Span = 0;
};

struct FMp4File
{
	bool bOpened = false;
	std::vector<FMp4Stream> Streams;
	const FMp4Stream* Find(const std::string& Type) const
	{
		for (const FMp4Stream& S : Streams)
			if (S.Type == Type) return &S;
		return nullptr;
	}
};

FMp4File ReadMp4(const std::string& Path);
