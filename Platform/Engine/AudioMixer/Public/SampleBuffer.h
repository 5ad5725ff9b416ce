// Audio::TSampleBuffer: interleaved PCM with its sample count (all channels), frame count, channel count,
// sample rate and duration.
#pragma once

#include "CoreMinimal.h"

#include <cstring>
#include <type_traits>

namespace Audio
{
// The counts are stored beside the array instead of being derived from it, so a method that
// changes RawPCMData must also update NumSamples, NumFrames and SampleDuration.
template <typename SampleType>
class TSampleBuffer
{
public:
	TSampleBuffer() = default;
	TSampleBuffer(const SampleType* InBuffer, int32 InNumSamples, int32 InNumChannels, int32 InSampleRate)
	{
		CopyPCMData(InBuffer, InNumSamples, InNumChannels, InSampleRate);
	}
	// Both constructors reuse the assignments; the default member initializers have already run,
	// so the assignment starts from an empty buffer.
	TSampleBuffer(const TSampleBuffer& Other) { *this = Other; }
	TSampleBuffer(TSampleBuffer&& Other) noexcept { *this = MoveTemp(Other); }

	// Copies the counts, rate and duration, then exactly NumSamples samples of the source's data.
	TSampleBuffer& operator=(const TSampleBuffer& Other)
	{
		if (this == &Other) return *this;
		// Has to come first: the lines below size the array and the copy by NumSamples, which must
		// already be the source's.
		CopyCounts(Other);
		RawPCMData.Reset(NumSamples);
		if (NumSamples > 0)
		{
			RawPCMData.AddUninitialized(NumSamples);
			std::memcpy(RawPCMData.GetData(), Other.RawPCMData.GetData(), SIZE_T(NumSamples) * sizeof(SampleType));
		}
		return *this;
	}

	// Takes the other buffer's samples over and leaves it empty, so that a slot a buffer was moved out of holds
	// no memory.
	TSampleBuffer& operator=(TSampleBuffer&& Other) noexcept
	{
		if (this == &Other) return *this;
		// Reads the source's counts before the Reset below zeroes them.
		CopyCounts(Other);
		RawPCMData = MoveTemp(Other.RawPCMData);
		Other.Reset();
		return *this;
	}

	// Converts from another sample type: floats in -1..1 to and from 16-bit integers.
	template <typename OtherType, typename = std::enable_if_t<!std::is_same_v<OtherType, SampleType>>>
	TSampleBuffer& operator=(const TSampleBuffer<OtherType>& Other)
	{
		// A buffer of another sample type is another object, so no self-assignment check is
		// needed. It is also a separate class, hence the public getters.
		NumChannels = Other.GetNumChannels();
		NumSamples = Other.GetNumSamples();
		NumFrames = Other.GetNumFrames();
		SampleRate = Other.GetSampleRate();
		SampleDuration = Other.GetSampleDuration();
		RawPCMData.Reset(NumSamples);
		RawPCMData.AddUninitialized(NumSamples);
		const OtherType* Source = Other.GetData();
		for (int32 I = 0; I < NumSamples; ++I) RawPCMData[I] = Convert(Source[I]);
		return *this;
	}

	// InBuffer must hold InNumSamples samples and must not point into this buffer, whose array is
	// reset before the copy. It is not read when the count is 0.
	void CopyPCMData(const SampleType* InBuffer, int32 InNumSamples, int32 InNumChannels, int32 InSampleRate)
	{
		NumSamples = InNumSamples;
		NumChannels = InNumChannels;
		// Zero channels or a zero rate give 0 instead of a division by zero. 2048 samples in 2
		// channels are 1024 frames, which last about 0.0213 s at 48000.
		NumFrames = InNumChannels > 0 ? InNumSamples / InNumChannels : 0;
		SampleRate = InSampleRate;
		SampleDuration = InSampleRate > 0 ? float(NumFrames) / float(InSampleRate) : 0.f;
		RawPCMData.Reset(NumSamples);
		if (NumSamples > 0)
		{
			RawPCMData.AddUninitialized(NumSamples);
			std::memcpy(RawPCMData.GetData(), InBuffer, SIZE_T(NumSamples) * sizeof(SampleType));
		}
	}

	// An empty buffer takes over the given format. After that the stored channel count and rate
	// stay and nothing is converted, so callers must pass samples in that same format.
	void Append(const SampleType* InBuffer, int32 InNumSamples, int32 InNumChannels, int32 InSampleRate)
	{
		if (NumSamples == 0)
		{
			CopyPCMData(InBuffer, InNumSamples, InNumChannels, InSampleRate);
			return;
		}
		RawPCMData.Append(InBuffer, InNumSamples);
		NumSamples += InNumSamples;
		// Recomputed from the total, so that split frames count once complete: two appends of 3
		// stereo samples give 1 frame, then 3.
		NumFrames = NumChannels > 0 ? NumSamples / NumChannels : 0;
		SampleDuration = SampleRate > 0 ? float(NumFrames) / float(SampleRate) : 0.f;
	}

	void Reset()
	{
		RawPCMData.Reset();
		NumSamples = NumFrames = NumChannels = SampleRate = 0;
		SampleDuration = 0.f;
	}

	SampleType* GetData() { return RawPCMData.GetData(); }
	const SampleType* GetData() const { return RawPCMData.GetData(); }
	const TArray<SampleType>& GetArrayView() const { return RawPCMData; }
	int32 GetNumSamples() const { return NumSamples; }
	int32 GetNumFrames() const { return NumFrames; }
	int32 GetNumChannels() const { return NumChannels; }
	int32 GetSampleRate() const { return SampleRate; }
	float GetSampleDuration() const { return SampleDuration; }

private:
	void CopyCounts(const TSampleBuffer& Other)
	{
		NumChannels = Other.NumChannels;
		NumSamples = Other.NumSamples;
		NumFrames = Other.NumFrames;
		SampleRate = Other.SampleRate;
		SampleDuration = Other.SampleDuration;
	}

	template <typename OtherType>
	static SampleType Convert(OtherType V)
	{
		if constexpr (std::is_same_v<SampleType, int16> && std::is_floating_point_v<OtherType>)
		{
			// Limited to -1..1 first (a NaN becomes 1), then scaled and truncated: -1 gives -32767.
			const float Upper = float(V) <= 1.f ? float(V) : 1.f;
			const float Limited = Upper >= -1.f ? Upper : -1.f;
			// The cast drops the fraction: 0.5 becomes 16383.5 and is stored as 16383.
			return int16(Limited * 32767.f);
		}
		else if constexpr (std::is_floating_point_v<SampleType> && std::is_same_v<OtherType, int16>)
		{
			// Uses the same factor as the other direction, so 32767 gives exactly 1, while -32768
			// falls slightly below -1.
			return SampleType(V) / SampleType(32767);
		}
		else
		{
			// Other type pairs are only cast, with no scaling or limiting.
			return SampleType(V);
		}
	}

	TArray<SampleType> RawPCMData;
	int32 NumSamples = 0;
	int32 NumFrames = 0;
	int32 NumChannels = 0;
	int32 SampleRate = 0;
	float SampleDuration = 0.f;
};

using FSampleBuffer = TSampleBuffer<int16>;
using FAlignedFloatBuffer = TArray<float>;
} // namespace Audio
