// The H.264 encoders that this machine's FFmpeg offers, as the stand-in's encoder transforms. Software encoders
// are always offered; a hardware encoder only where FFmpeg can open it on this machine (probed once per process).
#pragma once

#include "WindowsTypes.h"

#include <string>
#include <vector>

struct AVCodec;

struct FFFmpegH264Encoder
{
	const AVCodec* Codec = nullptr;
	std::string Name;
	std::string LongName;
	bool bHardware = false;
	// A stable class id for the transform, derived from the encoder's name.
	GUID Clsid = GUID_NULL;
	// Media subtypes of the pixel formats the encoder takes.
	std::vector<GUID> InputSubtypes;
};

// Encoders in FFmpeg's order, the usable hardware ones first (as the platform sorts hardware transforms ahead).
const std::vector<FFFmpegH264Encoder>& GetFFmpegH264Encoders();
// Silences FFmpeg's own log unless ZORVA_MF_VERBOSE is set in the environment.
void ConfigureFFmpegLogging();
