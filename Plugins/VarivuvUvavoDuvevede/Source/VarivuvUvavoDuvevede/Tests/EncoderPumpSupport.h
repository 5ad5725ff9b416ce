// The encoder tests' pump: frames and audio packets pushed in capture order, as the recorder's pump does.
#pragma once

#include "EncoderTestSupport.h"

#include <filesystem>

namespace EncoderPump
{
inline constexpr int64 Second = 10000000;
inline constexpr int32 W = 320;
inline constexpr int32 H = 180;
// One 90 kHz tick of the container's video time base, in 100 ns.
inline constexpr int64 VideoTick = 112;

struct FPumpOptions
{
	int32 Frames = 30;
	int32 Fps = 30;
	int64 Start = 0;
	bool bAudio = false;
	int32 AudioRate = 48000;
	int32 AudioChannels = 2;
	int32 FrameWidth = W;
	int32 FrameHeight = H;
	// Extra 100-ns offset per frame index, for uneven capture times.
	int64 Jitter = 0;
};

// Pushes frames and audio packets in capture order, as the recorder's pump does; returns the packets pushed.
inline int32 Pump(IRuntimeVideoEncoder& Encoder, const FPumpOptions& O)
{
	const int64 PacketDuration = int64(1024) * Second / O.AudioRate;
	int64 NextPacket = O.Start;
	int32 Packets = 0;
	for (int32 I = 0; I < O.Frames; ++I)
	{
		const int64 T = O.Start + int64(I) * Second / O.Fps + (I % 2) * O.Jitter;
		while (O.bAudio && NextPacket <= T)
		{
			Encoder.PushAudio(MakePacket(1024, O.AudioChannels, O.AudioRate, NextPacket));
			NextPacket += PacketDuration;
			++Packets;
		}
		FCapturedVideoFrame Frame = MakeFrame(O.FrameWidth, O.FrameHeight, T, I);
		Encoder.PushVideoFrame(Frame);
	}
	return Packets;
}

inline TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> MakeEncoder() { return MakeShared<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe>(); }

inline bool Exists(const FString& Path) { return std::filesystem::exists(ToStd(Path)); }
} // namespace EncoderPump

using namespace EncoderPump;

class RuntimeVideoEncoder : public FEncoderTest
{
};
