/*
 * Checks the CPU RHI by running real copies, clears and draws and comparing the resulting bytes
 * with values worked out independently. The tests share one fixture, which resets the device
 * simulation before each test and supplies a helper that records a complete one-rectangle render
 * pass. Read-back tests move time forward with RHIEndFrame or BlockUntilGPUIdle, because fences
 * measure their latency in ended frames. Draw tests compare either with a double-precision
 * reference, allowing one 8-bit step, or with a second path of the rasteriser, where the bits must
 * match. Commands take effect as they are recorded, so texture memory is read straight after a
 * draw.
 */
#include "RHI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Both flags are set because the tests use the same kind of texture as a draw's source and as its
// target.
FTextureRHIRef MakeTexture(FIntPoint Extent, EPixelFormat Format, const TCHAR* Name = TEXT("Tex"))
{
	return RHICreateTexture(FRHITextureCreateDesc::Create2D(Name, Extent, Format).SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
}

class RHITest : public ::testing::Test
{
protected:
	// Latency, read-back layout, validation reports and draw records are reached through static
	// functions of the device, so values left by one test would otherwise carry over into the
	// next. Tests that expect exact counts depend on this reset.
	void SetUp() override { FRHICPUDevice::ResetSimulation(); }
	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();

	// Draws the source over a rectangle of the target in a pass of its own. A Size component of 0
	// or less means the target's full extent on that axis, so the default arguments cover the
	// whole target. The target is loaded rather than cleared, which keeps the texels outside a
	// smaller rectangle as they were.
	void Draw(FRHITexture* Target, FRHITexture* Source, FRHIPixelShader* Shader, ESamplerFilter Filter, FIntPoint Size = FIntPoint(0, 0),
		FIntPoint Offset = FIntPoint(0, 0))
	{
		// The reference is held in a local until after EndRenderPass, so the shader outlives the
		// draw that uses it.
		TRefCountPtr<FRHIVertexShader> VS(new FRHIVertexShader(TEXT("VS")));
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Target, ERenderTargetActions::Load_Store), TEXT("Pass"));
		FGraphicsPipelineStateInitializer Init;
		// The pipeline state takes its render targets from the open pass, so this has to come
		// after BeginRenderPass and before the state is set.
		RHICmdList.ApplyCachedRenderTargets(Init);
		Init.BoundShaderState.VertexShaderRHI = VS;
		Init.BoundShaderState.PixelShaderRHI = Shader;
		SetGraphicsPipelineState(RHICmdList, Init);
		RHICmdList.SetPixelShaderTexture(0, Source);
		RHICmdList.SetPixelShaderSampler(0, Filter == SF_Point ? TStaticSamplerState<SF_Point>::GetRHI() : TStaticSamplerState<SF_Bilinear>::GetRHI());
		FRHITexturedRect Rect;
		Rect.X = float(Offset.X);
		Rect.Y = float(Offset.Y);
		Rect.SizeX = float(Size.X > 0 ? Size.X : Target->GetSizeXY().X);
		Rect.SizeY = float(Size.Y > 0 ? Size.Y : Target->GetSizeXY().Y);
		RHICmdList.DrawTexturedRect(Rect);
		RHICmdList.EndRenderPass();
	}
};

TEST_F(RHITest, ReadbackFencePassesOnlyAfterTheSetNumberOfFrames)
{
	FTextureRHIRef Source = MakeTexture(FIntPoint(4, 3), PF_B8G8R8A8);
	// The 48 bytes get the distinct values 0 to 47, so a misplaced row cannot compare equal, and
	// none of them is the 0xCD expected in the padding.
	for (int64 I = 0; I < Source->GetDataSize(); ++I) Source->GetData()[I] = uint8(I);
	FRHIGPUTextureReadback Readback(FName(TEXT("R")));
	int32 Pitch = -1, Height = -1;
	// A read-back that has had no copy enqueued counts as ready but has no memory to give: Lock
	// returns null, and Unlock must still be accepted after it.
	EXPECT_TRUE(Readback.IsReady());
	EXPECT_EQ(Readback.Lock(Pitch, &Height), nullptr);
	Readback.Unlock();

	FRHICPUDevice::SetReadbackLatencyFrames(2);
	// For the 4 x 3 source this rounds the row pitch up from 4 to 8 texels and the height from 3
	// to 4 rows.
	FRHICPUDevice::SetReadbackLayout(8, 0, 4);
	Readback.EnqueueCopy(RHICmdList, Source);
	EXPECT_FALSE(Readback.IsReady());
	RHIEndFrame();
	EXPECT_FALSE(Readback.IsReady());
	RHIEndFrame();
	EXPECT_TRUE(Readback.IsReady());

	const uint8* Rows = static_cast<const uint8*>(Readback.Lock(Pitch, &Height));
	ASSERT_NE(Rows, nullptr);
	EXPECT_EQ(Pitch, 8);
	EXPECT_EQ(Height, 4);
	for (int32 Y = 0; Y < 3; ++Y)
	{
		// Pitch counts texels, so read-back rows start 8 * 4 = 32 bytes apart while the packed
		// source rows are 16 bytes apart. Byte 16 of a read-back row is therefore the first
		// padding byte.
		EXPECT_EQ(std::memcmp(Rows + Y * Pitch * 4, Source->GetData() + Y * 16, 16), 0);
		EXPECT_EQ(Rows[Y * Pitch * 4 + 16], 0xCD);
	}
	Readback.Unlock();
}

TEST_F(RHITest, WaitingForTheGPUPassesEveryFenceWrittenSoFar)
{
	FTextureRHIRef Source = MakeTexture(FIntPoint(4, 2), PF_B8G8R8A8);
	FRHICPUDevice::SetReadbackLatencyFrames(3);
	FRHIGPUTextureReadback Earlier(FName(TEXT("Earlier"))), Later(FName(TEXT("Later")));
	Earlier.EnqueueCopy(RHICmdList, Source);
	RHIEndFrame();
	Later.EnqueueCopy(RHICmdList, Source);
	// One of the three frames has passed for Earlier and none for Later, so the wait has to pass
	// two fences with different target frames.
	EXPECT_FALSE(Earlier.IsReady());
	RHICmdList.BlockUntilGPUIdle();
	EXPECT_TRUE(Earlier.IsReady());
	EXPECT_TRUE(Later.IsReady());

	// A copy made after the wait takes its full latency again.
	FRHIGPUTextureReadback After(FName(TEXT("After")));
	After.EnqueueCopy(RHICmdList, Source);
	RHIEndFrame();
	EXPECT_FALSE(After.IsReady());
}

TEST_F(RHITest, SamplingATextureLeftInARenderTargetStateIsReported)
{
	FTextureRHIRef Target = MakeTexture(FIntPoint(2, 2), PF_B8G8R8A8, TEXT("Target"));
	FTextureRHIRef Painted = MakeTexture(FIntPoint(2, 2), PF_B8G8R8A8, TEXT("Painted"));
	TRefCountPtr<FRHIPixelShader> Copy(new FRHIPixelShader(TEXT("Copy"), FRHIPixelShader::EKind::Copy));

	// An empty pass is enough to leave Painted in its render target state, because the clear comes
	// from the load action and no transition follows.
	RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Painted, ERenderTargetActions::Clear_Store), TEXT("Paint"));
	RHICmdList.EndRenderPass();
	Draw(Target, Painted, Copy, SF_Point);
	ASSERT_EQ(FRHICPUDevice::GetValidationReports().Num(), 1);
	EXPECT_TRUE(FRHICPUDevice::GetValidationReports()[0].Contains(TEXT("'Painted'")));

	// Reports accumulate, so the first one is removed before the same draw is repeated with the
	// transition in place. The count of 0 then speaks for the second draw alone.
	FRHICPUDevice::ClearValidationReports();
	RHICmdList.Transition(FRHITransitionInfo(Painted, ERHIAccess::RTV, ERHIAccess::SRVMask));
	Draw(Target, Painted, Copy, SF_Point);
	EXPECT_EQ(FRHICPUDevice::GetValidationReports().Num(), 0);
}

TEST_F(RHITest, FastPathsGiveTheSamePixelsAsTheGeneralSampler)
{
	// At a 1:1 scale bilinear sampling hits texel centres, so its general path must equal the point fast paths.
	FTextureRHIRef Source = MakeTexture(FIntPoint(64, 4), PF_FloatRGBA);
	for (int32 I = 0; I < 64 * 4; ++I)
	{
		// V runs from -0.1 to 63 / 50 - 0.1 = 1.16, so each row has values below 0 and above 1 and
		// both paths must clamp them alike when writing 8 bits.
		const float V = float(I % 64) / 50.0f - 0.1f;
		WriteTexel(PF_FloatRGBA, FLinearColor(V, V * 0.5f, 1.0f - V, V), Source->GetData() + I * 8);
	}
	for (const FRHIPixelShader::EKind Kind : {FRHIPixelShader::EKind::Copy, FRHIPixelShader::EKind::LinearToSRGB})
	{
		TRefCountPtr<FRHIPixelShader> Shader(new FRHIPixelShader(TEXT("PS"), Kind));
		FTextureRHIRef Fast = MakeTexture(FIntPoint(64, 4), PF_B8G8R8A8);
		FTextureRHIRef General = MakeTexture(FIntPoint(64, 4), PF_B8G8R8A8);
		Draw(Fast, Source, Shader, SF_Point);
		Draw(General, Source, Shader, SF_Bilinear);
		EXPECT_EQ(std::memcmp(Fast->GetData(), General->GetData(), size_t(Fast->GetDataSize())), 0);
	}
	// Two shader kinds with two filters each make four draws, each of which must have left a
	// record.
	EXPECT_EQ(FRHICPUDevice::GetDrawRecords().Num(), 4);
}

// What a draw of the whole target must give at pixel (X, Y): the sampled colour in double precision through the
// shader's curve, rounded to 8 bits.
uint32 ReferenceTexel(const FRHITexture& Source, FIntPoint Target, int32 X, int32 Y, ESamplerFilter Filter, bool bSRGB)
{
	const FIntPoint E = Source.GetSizeXY();
	const int32 Bytes = GetPixelFormatBytes(Source.GetFormat());
	auto Fetch = [&](int32 TX, int32 TY) {
		// Bilinear sampling asks for neighbours one texel outside the source, such as -1 at the
		// left edge. Clamping repeats the edge texel, as the rasteriser does.
		TX = FMath::Clamp(TX, 0, E.X - 1);
		TY = FMath::Clamp(TY, 0, E.Y - 1);
		return ReadTexel(Source.GetFormat(), Source.GetData() + (int64(TY) * E.X + TX) * Bytes);
	};
	const double U = (X + 0.5) / Target.X * E.X, V = (Y + 0.5) / Target.Y * E.Y;
	double C[4];
	if (Filter == SF_Point)
	{
		const FLinearColor T = Fetch(int32(std::floor(U)), int32(std::floor(V)));
		C[0] = T.R; C[1] = T.G; C[2] = T.B; C[3] = T.A;
	}
	else
	{
		// Coordinates within rounding of a texel centre are on it.
		auto Snapped = [](double C) { return std::abs(C - std::round(C)) < 1e-6 ? std::round(C) : C; };
		// At equal sizes the division can give 4.9999999 where 5 is meant. Floor would then choose
		// texel 4 with a weight near 1 instead of texel 5 with weight 0, and a not-a-number value
		// in texel 4 would spoil the sample.
		const double SU = Snapped(U - 0.5), SV = Snapped(V - 0.5);
		const int32 X0 = int32(std::floor(SU)), Y0 = int32(std::floor(SV));
		const double WX = SU - X0, WY = SV - Y0;
		const FLinearColor T[4] = {Fetch(X0, Y0), Fetch(X0 + 1, Y0), Fetch(X0, Y0 + 1), Fetch(X0 + 1, Y0 + 1)};
		// A texel of weight 0 takes no part, so a not-a-number neighbour stays out of a texel-centre sample.
		auto Mix = [&](float FLinearColor::*Channel) {
			const double Top = WX == 0 ? T[0].*Channel : T[0].*Channel + (T[1].*Channel - T[0].*Channel) * WX;
			const double Bottom = WX == 0 ? T[2].*Channel : T[2].*Channel + (T[3].*Channel - T[2].*Channel) * WX;
			return WY == 0 ? Top : Top + (Bottom - Top) * WY;
		};
		C[0] = Mix(&FLinearColor::R); C[1] = Mix(&FLinearColor::G); C[2] = Mix(&FLinearColor::B); C[3] = Mix(&FLinearColor::A);
	}
	uint32 Packed = 0;
	for (int32 I = 0; I < 4; ++I)
	{
		// Not-a-number has to be replaced before the clamp, as comparisons with it are false and
		// it could pass through to the integer conversion. The curve is then applied to the colour
		// channels but not to alpha, which is I = 3.
		double L = std::isnan(C[I]) ? 0.0 : FMath::Clamp(C[I], 0.0, 1.0);
		if (bSRGB && I < 3) L = L <= 0.0031308 ? L * 12.92 : 1.055 * std::pow(L, 1.0 / 2.4) - 0.055;
		// Adding 0.5 before the floor rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
		Packed |= uint32(std::floor(L * 255.0 + 0.5)) << (8 * I);
	}
	return Packed; // R, G, B, A from the low byte up
}

TEST_F(RHITest, ScaledDrawsMatchTheSampledColourForEverySourceFormatFilterAndCurve)
{
	// Sizes that scale up, down and unevenly; the largest is split over the draw workers.
	const FIntPoint Cases[][2] = {{{7, 5}, {16, 9}}, {{64, 36}, {24, 14}}, {{160, 90}, {512, 288}}, {{33, 19}, {33, 19}}};
	for (const auto& Case : Cases)
	{
		for (const EPixelFormat Format : {PF_B8G8R8A8, PF_R8G8B8A8, PF_FloatRGBA})
		{
			FTextureRHIRef Source = MakeTexture(Case[0], Format, TEXT("Source"));
			for (int32 Y = 0; Y < Case[0].Y; ++Y)
			{
				for (int32 X = 0; X < Case[0].X; ++X)
				{
					// Out-of-range and not-a-number half floats too.
					const float R = float((X * 37 + Y * 11) % 97) / 80.0f - 0.1f;
					// The reference reads the stored texels back, so for the 8-bit formats it
					// starts from what WriteTexel made of these values, not from the floats
					// themselves.
					const float B = (X + Y) % 13 == 0 ? NAN : float(Y) / Case[0].Y;
					WriteTexel(Format, FLinearColor(R, float(X) / Case[0].X, B, float((X * Y) % 7) / 6.0f),
						Source->GetData() + (int64(Y) * Case[0].X + X) * GetPixelFormatBytes(Format));
				}
			}
			for (const EPixelFormat TargetFormat : {PF_B8G8R8A8, PF_R8G8B8A8})
			{
				for (const FRHIPixelShader::EKind Kind : {FRHIPixelShader::EKind::Copy, FRHIPixelShader::EKind::LinearToSRGB})
				{
					for (const ESamplerFilter Filter : {SF_Point, SF_Bilinear})
					{
						TRefCountPtr<FRHIPixelShader> Shader(new FRHIPixelShader(TEXT("PS"), Kind));
						FTextureRHIRef Target = MakeTexture(Case[1], TargetFormat, TEXT("Target"));
						Draw(Target, Source, Shader, Filter);
						const bool bSRGB = Kind == FRHIPixelShader::EKind::LinearToSRGB;
						int32 Worst = 0;
						FIntPoint At(0, 0);
						for (int32 Y = 0; Y < Case[1].Y; ++Y)
						{
							for (int32 X = 0; X < Case[1].X; ++X)
							{
								const uint32 Want = ReferenceTexel(*Source, Case[1], X, Y, Filter, bSRGB);
								const uint8* Got = Target->GetData() + (int64(Y) * Case[1].X + X) * 4;
								// Gives the byte at which each of R, G, B and A lies in the
								// target, since the reference is packed in RGBA order. For
								// PF_B8G8R8A8 red is byte 2 and blue is byte 0.
								const int32 Order[4] = {TargetFormat == PF_B8G8R8A8 ? 2 : 0, 1, TargetFormat == PF_B8G8R8A8 ? 0 : 2, 3};
								for (int32 I = 0; I < 4; ++I)
								{
									const int32 Error = std::abs(int32(Got[Order[I]]) - int32((Want >> (8 * I)) & 0xFF));
									// The strict comparison keeps the first pixel that reached the
									// worst error, and the failure message reports that position.
									if (Error > Worst)
									{
										Worst = Error;
										At = FIntPoint(X, Y);
									}
								}
							}
						}
						EXPECT_LE(Worst, 1) << TCHAR_TO_UTF8(GetPixelFormatString(Format)) << " " << Case[0].X << "x" << Case[0].Y << " -> "
							<< TCHAR_TO_UTF8(GetPixelFormatString(TargetFormat)) << " " << Case[1].X << "x" << Case[1].Y << (bSRGB ? " sRGB" : " copy")
							<< (Filter == SF_Point ? " point" : " bilinear") << " at " << At.X << "," << At.Y;
					}
				}
			}
		}
	}
}

// The general per-texel path, reached through a custom shader that shades as the fast kind does.
class FCustomShaderLike : public FRHIPixelShader
{
public:
	// Passing EKind::Custom to the base keeps the rasteriser from choosing a fast path by kind.
	// The kind to imitate survives only as bCurve.
	explicit FCustomShaderLike(EKind InLike) : FRHIPixelShader(TEXT("Custom"), EKind::Custom), bCurve(InLike == EKind::LinearToSRGB) {}
	FLinearColor Shade(const FLinearColor& S) const override
	{
		return bCurve ? FLinearColor(LinearToSRGB(S.R), LinearToSRGB(S.G), LinearToSRGB(S.B), S.A) : S;
	}

private:
	bool bCurve;
};

TEST_F(RHITest, DrawsIntoHalfFloatTargetsGiveTheGeneralPathsHalves)
{
	// Same size (the grid's tiles), scaled up, down and unevenly, and a rectangle inside a larger target.
	struct FCase
	{
		// A Size of {0, 0} makes the draw fill the target. The last two cases place the rectangle
		// inside a 64 x 36 target, first unscaled at 20 x 12 and then stretched to 31 x 17.
		FIntPoint Source, Target, Size, Offset;
	};
	const FCase Cases[] = {{{48, 27}, {48, 27}, {0, 0}, {0, 0}}, {{7, 5}, {16, 9}, {0, 0}, {0, 0}}, {{64, 36}, {24, 14}, {0, 0}, {0, 0}},
		{{160, 90}, {512, 288}, {0, 0}, {0, 0}}, {{20, 12}, {64, 36}, {20, 12}, {32, 12}}, {{20, 12}, {64, 36}, {31, 17}, {3, 5}}};
	for (const FCase& Case : Cases)
	{
		for (const EPixelFormat Format : {PF_B8G8R8A8, PF_R8G8B8A8, PF_FloatRGBA})
		{
			FTextureRHIRef Source = MakeTexture(Case.Source, Format, TEXT("Source"));
			for (int32 Y = 0; Y < Case.Source.Y; ++Y)
			{
				for (int32 X = 0; X < Case.Source.X; ++X)
				{
					// Out-of-range and not-a-number half floats too.
					const float R = float((X * 37 + Y * 11) % 97) / 80.0f - 0.1f;
					// The factor 3 takes blue well above 1, which a half-float target must keep
					// rather than clamp.
					const float B = (X + Y) % 13 == 0 ? NAN : float(Y) / Case.Source.Y * 3.0f;
					WriteTexel(Format, FLinearColor(R, float(X) / Case.Source.X, B, float((X * Y) % 7) / 6.0f),
						Source->GetData() + (int64(Y) * Case.Source.X + X) * GetPixelFormatBytes(Format));
				}
			}
			for (const FRHIPixelShader::EKind Kind : {FRHIPixelShader::EKind::Copy, FRHIPixelShader::EKind::LinearToSRGB})
			{
				for (const ESamplerFilter Filter : {SF_Point, SF_Bilinear})
				{
					TRefCountPtr<FRHIPixelShader> Fast(new FRHIPixelShader(TEXT("PS"), Kind));
					TRefCountPtr<FRHIPixelShader> General(new FCustomShaderLike(Kind));
					FTextureRHIRef Got = MakeTexture(Case.Target, PF_FloatRGBA, TEXT("Fast"));
					FTextureRHIRef Want = MakeTexture(Case.Target, PF_FloatRGBA, TEXT("General"));
					Draw(Got, Source, Fast, Filter, Case.Size, Case.Offset);
					Draw(Want, Source, General, Filter, Case.Size, Case.Offset);
					int32 Differing = 0;
					// Walks the 16-bit channels of the whole target, including texels outside the
					// rectangle, so a fast path that writes past its edges is counted too.
					for (int64 I = 0; I < Got->GetDataSize() / 2; ++I)
					{
						uint16 G, W;
						std::memcpy(&G, Got->GetData() + I * 2, 2);
						std::memcpy(&W, Want->GetData() + I * 2, 2);
						// Two not-a-number halves may differ in their bits and still mean the
						// same, so such a pair is let through. Other values must match bit for
						// bit; even 0 and -0 count as different.
						const bool bBothNaN = std::isnan(FFloat16::ToFloat(G)) && std::isnan(FFloat16::ToFloat(W));
						Differing += G != W && !bBothNaN;
					}
					EXPECT_EQ(Differing, 0) << TCHAR_TO_UTF8(GetPixelFormatString(Format)) << " " << Case.Source.X << "x" << Case.Source.Y << " -> "
						<< Case.Target.X << "x" << Case.Target.Y << " at " << Case.Offset.X << "," << Case.Offset.Y
						<< (Kind == FRHIPixelShader::EKind::LinearToSRGB ? " sRGB" : " copy") << (Filter == SF_Point ? " point" : " bilinear");
				}
			}
		}
	}
}

TEST(PixelFormatTest, RowsAreWrittenAsEachTexelIs)
{
	// An odd count leaves a texel after the pairs of the half-float row.
	TArray<FLinearColor> Colors;
	// Blue cycles through 0, 65504 and 131008: 65504 is the largest finite half float, so the last
	// value overflows the format. Red starts at -0.3 and ends at 1.5, which makes the 8-bit
	// formats clamp at both ends.
	for (int32 I = 0; I < 37; ++I) Colors.Add(FLinearColor(I / 20.0f - 0.3f, 1.0f / (I + 1), 65504.0f * (I % 3), I * 0.0371f));
	for (const EPixelFormat Format : {PF_B8G8R8A8, PF_R8G8B8A8, PF_FloatRGBA})
	{
		const int32 Bytes = GetPixelFormatBytes(Format);
		TArray<uint8> Row, Each;
		Row.SetNumZeroed(Colors.Num() * Bytes);
		Each.SetNumZeroed(Colors.Num() * Bytes);
		WriteTexelRow(Format, Colors.GetData(), Colors.Num(), Row.GetData());
		for (int32 I = 0; I < Colors.Num(); ++I) WriteTexel(Format, Colors[I], Each.GetData() + I * Bytes);
		EXPECT_EQ(std::memcmp(Row.GetData(), Each.GetData(), size_t(Row.Num())), 0) << TCHAR_TO_UTF8(GetPixelFormatString(Format));
	}
}
} // namespace

TEST_F(RHITest, TextureBeyondWhatTheDeviceHoldsIsMadeEmpty)
{
	// 46342 x 46342 x 4 bytes overflows a 32-bit count; the texture must not be made smaller than its extent.
	for (const FIntPoint Extent : {FIntPoint(46342, 46342), FIntPoint(1 << 20, 1 << 20), FIntPoint(std::numeric_limits<int32>::max(), 2)})
	{
		// In 32 bits the first size would wrap from 8590323856 to 389264 bytes and the second,
		// 2^42 bytes, to 0. Either would give a buffer far smaller than the extent promises.
		FTextureRHIRef Huge = MakeTexture(Extent, PF_B8G8R8A8);
		EXPECT_EQ(Huge->GetSizeXY(), FIntPoint(0, 0)) << Extent.X;
		EXPECT_EQ(Huge->GetDataSize(), 0);
		FRHIGPUTextureReadback Readback(TEXT("Huge"));
		// Copying from an empty texture has to be accepted; the loop asserts nothing further about
		// the read-back.
		Readback.EnqueueCopy(RHICmdList, Huge);
	}
	FTextureRHIRef Fits = MakeTexture(FIntPoint(8192, 4320), PF_B8G8R8A8);
	EXPECT_EQ(Fits->GetDataSize(), int64(8192) * 4320 * 4);
}

// Every texel of a clear carries the clear colour, from a texture of a few texels to ones large enough that the
// rows are shared out; what was there before must not show through anywhere.
TEST_F(RHITest, ClearsReachEveryTexelAtEverySize)
{
	struct FCase
	{
		FIntPoint Extent;
		EPixelFormat Format;
		bool bRenderPass;
	};
	const FCase Cases[] = {{FIntPoint(1, 1), PF_FloatRGBA, true}, {FIntPoint(5, 3), PF_B8G8R8A8, false}, {FIntPoint(1920, 1080), PF_FloatRGBA, true},
		{FIntPoint(2049, 1031), PF_R8G8B8A8, false}, {FIntPoint(3840, 2160), PF_B8G8R8A8, true}};
	const FLinearColor Colour(0.25f, 0.5f, 0.75f, 1.f);
	for (const FCase& Case : Cases)
	{
		FTextureRHIRef Target = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("Cleared"), Case.Extent, Case.Format)
			.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource).SetClearValue(FClearValueBinding(Colour)));
		// Fills the memory with a pattern other than the clear colour, so a texel the clear missed
		// is found below.
		std::memset(Target->GetData(), 0x5A, size_t(Target->GetDataSize()));
		if (Case.bRenderPass)
		{
			RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Target, ERenderTargetActions::Clear_Store), TEXT("Clear"));
			RHICmdList.EndRenderPass();
		}
		else
		{
			// This route is handed the colour directly, while the render pass above takes it from
			// the clear value the texture was created with.
			RHICmdList.ClearRenderTarget(Target, Colour);
		}
		uint8 Texel[8];
		WriteTexel(Case.Format, Colour, Texel);
		const int32 Bytes = GetPixelFormatBytes(Case.Format);
		int64 Wrong = 0;
		for (int64 Offset = 0; Offset < Target->GetDataSize(); Offset += Bytes) Wrong += std::memcmp(Target->GetData() + Offset, Texel, size_t(Bytes)) != 0;
		EXPECT_EQ(Wrong, 0) << Case.Extent.X << " x " << Case.Extent.Y << " " << TCHAR_TO_UTF8(GetPixelFormatString(Case.Format));
	}
}

// A read-back of a frame large enough that its copy is shared out holds every row, tightly packed or padded.
TEST_F(RHITest, LargeReadbacksHoldEveryRowInEveryLayout)
{
	const FIntPoint Extent(3840, 2161);
	FTextureRHIRef Source = MakeTexture(Extent, PF_B8G8R8A8);
	// A row is 15360 bytes, a multiple of 256, so I * 7 alone would repeat identically in each
	// row. The I >> 13 term changes every 8192 bytes and lets the comparison notice swapped rows.
	for (int64 I = 0; I < Source->GetDataSize(); ++I) Source->GetData()[I] = uint8((I * 7) ^ (I >> 13));
	struct FLayout
	{
		int32 Alignment, Extra, HeightAlignment;
	};
	// The first layout is tight. In the second, 3840 is already a multiple of 256, so the padding
	// comes from the height, 2161 rounded up to 2176. The third pads the rows instead.
	for (const FLayout Layout : {FLayout{1, 0, 1}, FLayout{256, 0, 16}, FLayout{1, 5, 1}})
	{
		FRHICPUDevice::SetReadbackLayout(Layout.Alignment, Layout.Extra, Layout.HeightAlignment);
		FRHIGPUTextureReadback Readback(FName(TEXT("Large")));
		Readback.EnqueueCopy(RHICmdList, Source);
		RHICmdList.BlockUntilGPUIdle();
		int32 Pitch = 0, Height = 0;
		const uint8* Rows = static_cast<const uint8*>(Readback.Lock(Pitch, &Height));
		ASSERT_NE(Rows, nullptr);
		// These stop the test on a mismatch, because the loops below use Pitch and Height to index
		// the locked memory.
		ASSERT_EQ(Pitch, FRHICPUDevice::GetReadbackRowPitch(Extent.X));
		ASSERT_EQ(Height, FRHICPUDevice::GetReadbackBufferHeight(Extent.Y));
		int32 WrongRows = 0, WrongPadding = 0;
		for (int32 Y = 0; Y < Height; ++Y)
		{
			const uint8* Row = Rows + int64(Y) * Pitch * 4;
			// Rows past the source's height hold no copied bytes, so the padding check covers them
			// from their first byte.
			const int64 Copied = Y < Extent.Y ? int64(Extent.X) * 4 : 0;
			if (Copied > 0) WrongRows += std::memcmp(Row, Source->GetData() + int64(Y) * Extent.X * 4, size_t(Copied)) != 0;
			for (int64 I = Copied; I < int64(Pitch) * 4; ++I) WrongPadding += Row[I] != 0xCD;
		}
		Readback.Unlock();
		EXPECT_EQ(WrongRows, 0) << Layout.Alignment << " " << Layout.Extra;
		EXPECT_EQ(WrongPadding, 0) << Layout.Alignment << " " << Layout.Extra;
	}
}
