// A recording's sound from its first packet: packets that arrive before the first frame wait for the writer.
#include "EncoderPumpSupport.h"

#include <algorithm>

TEST_F(RuntimeVideoEncoder, SoundBeforeTheFirstFrameIsKept)
{
	TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> Encoder = MakeEncoder();
	ASSERT_TRUE(Encoder->SetupEncoder(W, H, 30, FRuntimeEncoderSettings(), false, true, -1.f, Folder + TEXT("sound_first")));
	ASSERT_TRUE(Encoder->StartEncoder());
	// A tenth of a second of sound, then the first picture at its end (the grabber's first frames come late).
	const int64 PacketDuration = int64(1024) * Second / 48000;
	int64 Time = 0;
	for (int32 Packet = 0; Packet < 5; ++Packet, Time += PacketDuration) Encoder->PushAudio(MakePacket(1024, 2, 48000, Time));
	FPumpOptions O;
	O.Frames = 15;
	O.Start = Time;
	O.bAudio = true;
	Pump(*Encoder, O);
	Encoder->StopEncoder();

	const FMp4File File = ReadMp4(ToStd(Folder + TEXT("sound_first.mp4")));
	ASSERT_EQ(File.Streams.size(), 2u);
	ASSERT_EQ(File.Streams[0].Type, "audio");
	// The sound starts with its first packet, a tenth of a second before the picture.
	const std::vector<int64_t>& Sound = File.Streams[0].Times;
	const std::vector<int64_t>& Picture = File.Streams[1].Times;
	ASSERT_FALSE(Sound.empty());
	ASSERT_FALSE(Picture.empty());
	const int64 SoundStart = *std::min_element(Sound.begin(), Sound.end());
	EXPECT_LT(SoundStart, PacketDuration);
	EXPECT_NEAR(double(*std::min_element(Picture.begin(), Picture.end()) - SoundStart), double(Time), double(Second) / 30);
}
