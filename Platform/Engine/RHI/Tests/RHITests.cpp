#include "RHI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
FTextureRHIRef MakeTexture(FIntPoint Extent, EPixelFormat Format, const TCHAR* Name = TEXT("Tex"))
{
	return RHICreateTexture(FRHITextureCreateDesc::Create2D(Name, Extent, Format).SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
}

class RHITest : public ::testing::Test
{
protected:
	void SetUp() override { FRHICPUDevice::ResetSimulation(); }
	FRHICommandListImmediate& RHICmdList = FRHICommandListExecutor::GetImmediateCommandList();

	void Draw(FRHITexture* Target, FRHITexture* Source, FRHIPixelShader* Shader, ESamplerFilter Filter)
	{
		TRefCountPtr<FRHIVertexShader> VS(new FRHIVertexShader(TEXT("VS")));
		RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Target, ERenderTargetActions::Load_Store), TEXT("Pass"));
		FGraphicsPipelineStateInitializer Init;
		RHICmdList.ApplyCachedRenderTargets(Init);
		Init.BoundShaderState.VertexShaderRHI = VS;
		Init.BoundShaderState.PixelShaderRHI = Shader;
		SetGraphicsPipelineState(RHICmdList, Init);
		RHICmdList.SetPixelShaderTexture(0, Source);
		RHICmdList.SetPixelShaderSampler(0, Filter == SF_Point ? TStaticSamplerState<SF_Point>::GetRHI() : TStaticSamplerState<SF_Bilinear>::GetRHI());
		FRHITexturedRect Rect;
		Rect.SizeX = float(Target->GetSizeXY().X);
		Rect.SizeY = float(Target->GetSizeXY().Y);
		RHICmdList.DrawTexturedRect(Rect);
		RHICmdList.EndRenderPass();
	}
};

TEST_F(RHITest, ReadbackFencePassesOnlyAfterTheSetNumberOfFrames)
{
	FTextureRHIRef Source = MakeTexture(FIntPoint(4, 3), PF_B8G8R8A8);
	for (int64 I = 0; I < Source->GetDataSize(); ++I) Source->GetData()[I] = uint8(I);
	FRHIGPUTextureReadback Readback(FName(TEXT("R")));
	int32 Pitch = -1, Height = -1;
	EXPECT_TRUE(Readback.IsReady());
	EXPECT_EQ(Readback.Lock(Pitch, &Height), nullptr);
	Readback.Unlock();

	FRHICPUDevice::SetReadbackLatencyFrames(2);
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
		EXPECT_EQ(std::memcmp(Rows + Y * Pitch * 4, Source->GetData() + Y * 16, 16), 0);
		EXPECT_EQ(Rows[Y * Pitch * 4 + 16], 0xCD);
	}
	Readback.Unlock();
}

TEST_F(RHITest, SamplingATextureLeftInARenderTargetStateIsReported)
{
	FTextureRHIRef Target = MakeTexture(FIntPoint(2, 2), PF_B8G8R8A8, TEXT("Target"));
	FTextureRHIRef Painted = MakeTexture(FIntPoint(2, 2), PF_B8G8R8A8, TEXT("Painted"));
	TRefCountPtr<FRHIPixelShader> Copy(new FRHIPixelShader(TEXT("Copy"), FRHIPixelShader::EKind::Copy));

	RHICmdList.BeginRenderPass(FRHIRenderPassInfo(Painted, ERenderTargetActions::Clear_Store), TEXT("Paint"));
	RHICmdList.EndRenderPass();
	Draw(Target, Painted, Copy, SF_Point);
	ASSERT_EQ(FRHICPUDevice::GetValidationReports().Num(), 1);
	EXPECT_TRUE(FRHICPUDevice::GetValidationReports()[0].Contains(TEXT("'Painted'")));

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
	EXPECT_EQ(FRHICPUDevice::GetDrawRecords().Num(), 4);
}
} // namespace

TEST_F(RHITest, TextureBeyondWhatTheDeviceHoldsIsMadeEmpty)
{
	// 46342 x 46342 x 4 bytes overflows a 32-bit count; the texture must not be made smaller than its extent.
	for (const FIntPoint Extent : {FIntPoint(46342, 46342), FIntPoint(1 << 20, 1 << 20), FIntPoint(std::numeric_limits<int32>::max(), 2)})
	{
		FTextureRHIRef Huge = MakeTexture(Extent, PF_B8G8R8A8);
		EXPECT_EQ(Huge->GetSizeXY(), FIntPoint(0, 0)) << Extent.X;
		EXPECT_EQ(Huge->GetDataSize(), 0);
		FRHIGPUTextureReadback Readback(TEXT("Huge"));
		Readback.EnqueueCopy(RHICmdList, Huge);
	}
	FTextureRHIRef Fits = MakeTexture(FIntPoint(8192, 4320), PF_B8G8R8A8);
	EXPECT_EQ(Fits->GetDataSize(), int64(8192) * 4320 * 4);
}
