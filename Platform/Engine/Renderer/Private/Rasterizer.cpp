/*
 * Draws a list of triangles into one band of rows of a depth and an id target, testing pixel
 * centres against three edge functions per triangle. Each triangle's bounding box is clamped to
 * the band, then walked four rows at a time where SSE2 exists and row by row for what is left.
 * Both loops share the same edge set-up and must agree on coverage and depth. Nothing outside the
 * band is written, so separate bands can be drawn independently.
 */
#include "Rasterizer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void Rasterizer::RasterizeRows(const TArray<FRasterTriangle>& Triangles, const int32* List, int32 Count, int32 Width, int32 RowStart, int32 RowEnd,
	float* Depth, int32* Ids)
{
	// The clear value is also a floor: a pixel is taken only when its depth is greater, so a depth
	// of 0 or less never draws. The 64-bit offsets keep large targets from overflowing.
	std::fill(Depth + int64(RowStart) * Width, Depth + int64(RowEnd) * Width, 0.0f);
	std::fill(Ids + int64(RowStart) * Width, Ids + int64(RowEnd) * Width, -1);
	for (int32 K = 0; K < Count; ++K)
	{
		const int32 T = List[K];
		const FRasterTriangle& Tri = Triangles[T];
		float X0 = Tri.X[0], Y0 = Tri.Y[0], X1 = Tri.X[1], Y1 = Tri.Y[1], X2 = Tri.X[2], Y2 = Tri.Y[2];
		// Twice the signed area; its sign gives the winding. Slivers near zero are dropped before
		// the division by Area below.
		float Area = (X1 - X0) * (Y2 - Y0) - (X2 - X0) * (Y1 - Y0);
		if (std::fabs(Area) < 1e-8f) continue;
		float Z0 = Tri.Z[0], Z1 = Tri.Z[1], Z2 = Tri.Z[2];
		// No culling: make the winding positive.
		if (Area < 0)
		{
			// Depths must move with their corners. Corners (0,0), (0,4), (4,0) give an area of
			// -16; exchanging the last two gives 16.
			std::swap(X1, X2); std::swap(Y1, Y2); std::swap(Z1, Z2);
			Area = -Area;
		}
		const int32 MinX = std::max(0, int32(std::floor(std::min({X0, X1, X2}))));
		const int32 MaxX = std::min(Width - 1, int32(std::ceil(std::max({X0, X1, X2}))));
		const int32 MinY = std::max(RowStart, int32(std::floor(std::min({Y0, Y1, Y2}))));
		const int32 MaxY = std::min(RowEnd - 1, int32(std::ceil(std::max({Y0, Y1, Y2}))));
		if (MinX > MaxX || MinY > MaxY) continue;
		const float InvArea = 1.0f / Area;
		// Edge functions E_i(x, y) = A_i x + B_i y + C_i, positive inside; a pixel on an edge belongs to the
		// triangle on its top or left side only.
		const float A0 = Y1 - Y2, B0 = X2 - X1, C0 = X1 * Y2 - X2 * Y1;
		const float A1 = Y2 - Y0, B1 = X0 - X2, C1 = X2 * Y0 - X0 * Y2;
		const float A2 = Y0 - Y1, B2 = X1 - X0, C2 = X0 * Y1 - X1 * Y0;
		// A zero bias lets an edge keep pixels lying exactly on it. Two triangles on either side
		// of a shared edge see A and B with opposite signs, so only one of them gets the zero bias
		// and the pixel is not claimed twice.
		auto Bias = [](float A, float B) { return (A > 0 || (A == 0 && B < 0)) ? 0.0f : -1e-7f; };
		const float Bias0 = Bias(A0, B0), Bias1 = Bias(A1, B1), Bias2 = Bias(A2, B2);
		// Shared by both loops: for rows 2 to 8 the four-row loop takes 2 to 5, and the single-row
		// loop continues at 6.
		int32 Y = MinY;
#if defined(__SSE2__)
		// Four rows side by side: each lane steps its own row's edge values exactly as the loop below does, so
		// the same pixels are covered at the same depths, four rows for one step.
		for (; Y + 3 <= MaxY; Y += 4)
		{
			auto Set = [](float V) { return _mm_set1_ps(V); };
			const __m128 Zero = _mm_setzero_ps();
			// setr puts Y in lane 0, so lane K matches DepthRows[K] and bit K of the coverage
			// mask.
			const __m128 PY = _mm_add_ps(_mm_cvtepi32_ps(_mm_setr_epi32(Y, Y + 1, Y + 2, Y + 3)), Set(0.5f));
			const __m128 FX = Set(float(MinX) + 0.5f);
			__m128 E0 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Set(A0), FX), _mm_mul_ps(Set(B0), PY)), Set(C0));
			__m128 E1 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Set(A1), FX), _mm_mul_ps(Set(B1), PY)), Set(C1));
			__m128 E2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Set(A2), FX), _mm_mul_ps(Set(B2), PY)), Set(C2));
			const __m128 StepA0 = Set(A0), StepA1 = Set(A1), StepA2 = Set(A2);
			const __m128 BiasV0 = Set(Bias0), BiasV1 = Set(Bias1), BiasV2 = Set(Bias2);
			const __m128 ZV0 = Set(Z0), ZV1 = Set(Z1), ZV2 = Set(Z2), InvAreaV = Set(InvArea);
			const bool bEdge0 = Bias0 < 0, bEdge1 = Bias1 < 0, bEdge2 = Bias2 < 0;
			float* DepthRows[4];
			int32* IdRows[4];
			for (int32 K = 0; K < 4; ++K)
			{
				DepthRows[K] = Depth + int64(Y + K) * Width;
				IdRows[K] = Ids + int64(Y + K) * Width;
			}
			for (int32 X = MinX; X <= MaxX; ++X, E0 = _mm_add_ps(E0, StepA0), E1 = _mm_add_ps(E1, StepA1), E2 = _mm_add_ps(E2, StepA2))
			{
				// Inside: no edge value (with its bias) below 0, and an edge without the pixel on it exactly.
				__m128 Inside = _mm_and_ps(_mm_and_ps(_mm_cmpnlt_ps(_mm_add_ps(E0, BiasV0), Zero), _mm_cmpnlt_ps(_mm_add_ps(E1, BiasV1), Zero)),
					_mm_cmpnlt_ps(_mm_add_ps(E2, BiasV2), Zero));
				if (bEdge0) Inside = _mm_and_ps(Inside, _mm_cmpneq_ps(E0, Zero));
				if (bEdge1) Inside = _mm_and_ps(Inside, _mm_cmpneq_ps(E1, Zero));
				if (bEdge2) Inside = _mm_and_ps(Inside, _mm_cmpneq_ps(E2, Zero));
				const int32 Lanes = _mm_movemask_ps(Inside);
				// The edge steps sit in the loop header, so skipping a column still advances them.
				if (Lanes == 0) continue;
				alignas(16) float Z[4];
				_mm_store_ps(Z, _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(E0, ZV0), _mm_mul_ps(E1, ZV1)), _mm_mul_ps(E2, ZV2)), InvAreaV));
				for (int32 K = 0; K < 4; ++K)
				{
					if ((Lanes >> K & 1) && Z[K] > DepthRows[K][X])
					{
						DepthRows[K][X] = Z[K];
						IdRows[K][X] = T;
					}
				}
			}
		}
#endif
		for (; Y <= MaxY; ++Y)
		{
			const float PY = float(Y) + 0.5f;
			float* DepthRow = Depth + int64(Y) * Width;
			int32* IdRow = Ids + int64(Y) * Width;
			// Computed afresh for each row, so rounding builds up along a row only and does not
			// depend on where the band starts.
			float E0 = A0 * (float(MinX) + 0.5f) + B0 * PY + C0;
			float E1 = A1 * (float(MinX) + 0.5f) + B1 * PY + C1;
			float E2 = A2 * (float(MinX) + 0.5f) + B2 * PY + C2;
			for (int32 X = MinX; X <= MaxX; ++X, E0 += A0, E1 += A1, E2 += A2)
			{
				if (E0 + Bias0 < 0 || E1 + Bias1 < 0 || E2 + Bias2 < 0) continue;
				if (E0 == 0 && Bias0 < 0) continue;
				if (E1 == 0 && Bias1 < 0) continue;
				if (E2 == 0 && Bias2 < 0) continue;
				// The edge values sum to Area, so InvArea turns them into corner weights. For
				// (0,0), (4,0), (0,4) at pixel centre (0.5, 0.5) they are 12, 2 and 2 out of 16,
				// hence 0.75, 0.125 and 0.125.
				const float Z = (E0 * Z0 + E1 * Z1 + E2 * Z2) * InvArea;
				// Strictly greater, so at equal depth the triangle earlier in the list keeps the
				// pixel; list order therefore affects the result.
				if (Z > DepthRow[X])
				{
					DepthRow[X] = Z;
					IdRow[X] = T;
				}
			}
		}
	}
}
