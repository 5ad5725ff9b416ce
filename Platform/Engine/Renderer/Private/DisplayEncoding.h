// The sRGB curve between linear light and display colour, by table: the renderer's stages encode and decode whole
// planes every frame, so neither direction calls pow per pixel. Both clamp to [0, 1]; the tables interpolate
// linearly between 4096 steps, well inside one 8-bit step of the exact curve.
#pragma once

#include "CoreMinimal.h"

namespace DisplayEncoding
{
struct FTable
{
	static constexpr int32 Steps = 4096;
	float Values[Steps + 2];
	// Per step, its value and the difference to the next (the very float Lookup computes), side by side so that
	// a span's lookups read each step's pair at once.
	float Pairs[(Steps + 1) * 2];
	float Lookup(float V) const
	{
		const float F = (V > 0.0f ? (V < 1.0f ? V : 1.0f) : 0.0f) * float(Steps);
		const int32 I = int32(F);
		return Values[I] + (Values[I + 1] - Values[I]) * (F - float(I));
	}
	// Lookup of each of Count values, in place, bit for bit.
	void LookupSpan(float* InOut, int32 Count) const;
	// Fills Pairs from Values.
	void Pair();
};
// Any thread; built on first use.
const FTable& Encoder();
const FTable& Decoder();

inline float Encode(float Linear) { return Encoder().Lookup(Linear); }
inline float Decode(float Display) { return Decoder().Lookup(Display); }
// Encodes Count values in place.
void EncodeSpan(float* Values, int32 Count);
}
