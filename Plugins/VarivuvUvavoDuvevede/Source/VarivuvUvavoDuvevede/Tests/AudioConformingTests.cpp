// Packets conformed to stereo at the stream's rate: channels mapped, rates resampled without a seam at packet
// edges.
#include "AudioConforming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A sine of Hz at Rate, frames First .. First + Count - 1, in Channels channels (channel c scaled by c + 1).
std::vector<float> Sine(double Hz, int32 Rate, int32 First, int32 Count, int32 Channels)
{
	std::vector<float> Samples;
	for (int32 Frame = First; Frame < First + Count; ++Frame)
	{
		const float Value = float(0.5 * std::sin(2.0 * 3.14159265358979 * Hz * Frame / Rate));
		for (int32 Channel = 0; Channel < Channels; ++Channel) Samples.push_back(Value * float(Channel + 1) / float(Channels));
	}
	return Samples;
}
std::vector<float> Of(const TArray<float>& Samples) { return std::vector<float>(Samples.GetData(), Samples.GetData() + Samples.Num()); }
} // namespace

TEST(AudioConforming, ChannelsAreMappedAtTheSameRate)
{
	FAudioConformer Conformer;
	TArray<float> Out;
	const float Mono[] = {0.1f, -0.2f, 0.3f};
	ASSERT_TRUE(Conformer.Conform(Mono, 3, 1, 48000, 48000, Out));
	EXPECT_EQ(Of(Out), (std::vector<float>{0.1f, 0.1f, -0.2f, -0.2f, 0.3f, 0.3f}));
	// Of six channels the front pair is kept.
	const float Six[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
	ASSERT_TRUE(Conformer.Conform(Six, 2, 6, 48000, 48000, Out));
	EXPECT_EQ(Of(Out), (std::vector<float>{1, 2, 7, 8}));
	EXPECT_FALSE(Conformer.Conform(Six, 2, 0, 48000, 48000, Out));
	EXPECT_FALSE(Conformer.Conform(Six, 2, 2, 0, 48000, Out));
	EXPECT_TRUE(Out.IsEmpty());
}

TEST(AudioConforming, ResamplingRunsOnAcrossPacketsWithoutASeam)
{
	// A 440 Hz tone at 44100 Hz in packets of 441 frames (odd, so packet edges fall between output frames),
	// resampled to 48000 Hz, against the same tone resampled in one piece.
	const int32 Packets = 20, PacketFrames = 441;
	FAudioConformer Whole;
	TArray<float> Expected;
	const std::vector<float> All = Sine(440, 44100, 0, Packets * PacketFrames, 2);
	ASSERT_TRUE(Whole.Conform(All.data(), Packets * PacketFrames, 2, 44100, 48000, Expected));

	FAudioConformer Conformer;
	TArray<float> Joined, Out;
	for (int32 Packet = 0; Packet < Packets; ++Packet)
	{
		const std::vector<float> In = Sine(440, 44100, Packet * PacketFrames, PacketFrames, 2);
		ASSERT_TRUE(Conformer.Conform(In.data(), PacketFrames, 2, 44100, 48000, Out));
		Joined.Append(Out);
	}
	// The output keeps the rate: 48000 / 44100 frames for each frame in, all but the last frame's share.
	ASSERT_EQ(Joined.Num(), Expected.Num());
	for (int32 I = 0; I < Joined.Num(); ++I) ASSERT_NEAR(Joined[I], Expected[I], 1e-6f) << "sample " << I;

	// A restart forgets the packet before.
	Conformer.Reset();
	const std::vector<float> In = Sine(440, 44100, 0, PacketFrames, 2);
	ASSERT_TRUE(Conformer.Conform(In.data(), PacketFrames, 2, 44100, 48000, Out));
	EXPECT_FLOAT_EQ(Out[0], In[0]);
}
