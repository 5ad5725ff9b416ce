/*
 * Fills the two sRGB lookup tables and hands out references that stay valid while the program
 * runs; EncodeSpan sends values through the encode table in place.
 */
#include "DisplayEncoding.h"
#include "RHI.h"

#include <cmath>

namespace
{
struct FTables
{
	DisplayEncoding::FTable Encode, Decode;
	FTables()
	{
		constexpr int32 Steps = DisplayEncoding::FTable::Steps;
		for (int32 I = 0; I <= Steps; ++I)
		{
			const float C = float(I) / float(Steps);
			Encode.Values[I] = LinearToSRGB(C);
			Decode.Values[I] = C <= 0.04045f ? C / 12.92f : std::pow((C + 0.055f) / 1.055f, 2.4f);
		}
		// The step past the end keeps a lookup of exactly 1 inside the table.
		Encode.Values[Steps + 1] = Encode.Values[Steps];
		Decode.Values[Steps + 1] = Decode.Values[Steps];
	}
};
const FTables& Tables()
{
	// Initialising a local static is thread-safe, so parallel first callers wait for one finished
	// build.
	static const FTables T;
	return T;
}
} // namespace

const DisplayEncoding::FTable& DisplayEncoding::Encoder() { return Tables().Encode; }
const DisplayEncoding::FTable& DisplayEncoding::Decoder() { return Tables().Decode; }

void DisplayEncoding::EncodeSpan(float* Values, int32 Count)
{
	const FTable& Table = Encoder();
	for (int32 I = 0; I < Count; ++I) Values[I] = Table.Lookup(Values[I]);
}
