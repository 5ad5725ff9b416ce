// The sRGB tables: a span of values looks up the very bits that single lookups give, in and out of range.
#include "DisplayEncoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

TEST(DisplayEncodingTest, ASpanLooksUpTheSameBitsAsEachValueAlone)
{
	std::vector<float> Values = {-1.0f, -0.0f, 0.0f, 1e-30f, 1.0f, 1.5f, std::numeric_limits<float>::infinity(),
		-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
	// Every step of the table, its middle and just below the next.
	for (int32 I = 0; I <= DisplayEncoding::FTable::Steps; ++I)
		for (const float Offset : {0.0f, 0.5f, 0.999f}) Values.push_back((float(I) + Offset) / float(DisplayEncoding::FTable::Steps));
	for (const DisplayEncoding::FTable* Table : {&DisplayEncoding::Encoder(), &DisplayEncoding::Decoder()})
	{
		// Spans of every length up to a few vectors, so each lane and the scalar tail are reached.
		for (int32 Length = 1; Length <= 11; ++Length)
		{
			int32 Different = 0;
			for (size_t First = 0; First + Length <= Values.size(); First += Length)
			{
				std::vector<float> Span(Values.begin() + First, Values.begin() + First + Length);
				Table->LookupSpan(Span.data(), Length);
				for (int32 K = 0; K < Length; ++K)
				{
					const float Alone = Table->Lookup(Values[First + K]);
					Different += std::memcmp(&Alone, &Span[K], sizeof(float)) != 0 ? 1 : 0;
				}
			}
			EXPECT_EQ(Different, 0) << (Table == &DisplayEncoding::Encoder() ? "encoder" : "decoder") << ", spans of " << Length;
		}
	}
}
