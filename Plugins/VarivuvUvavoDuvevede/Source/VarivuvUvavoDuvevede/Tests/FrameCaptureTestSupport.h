// Shared pieces of the frame-capture tests: a source over a texture the test paints, and counters of what the
// grabber asked the render thread to do.
#pragma once

#include "CoreMinimal.h"
#include "HAL/Event.h"
#include "LaunchEngineLoop.h"
#include "RHI.h"
#include "RenderingThread.h"
#include "RuntimeFrameSource.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <ostream>

inline void PrintTo(const FColor& C, std::ostream* Os) { *Os << C.ToString().ToUtf8(); }

// A picture number painted as a solid colour that survives a plain copy exactly.
inline FColor ColorForPicture(int32 Picture) { return FColor(uint8(Picture * 3 + 10), uint8(Picture * 7 + 20), uint8(200 - Picture), 255); }

class FTestFrameSource : public IRuntimeFrameSource
{
public:
	FTestFrameSource(FIntPoint InTextureExtent, EPixelFormat InFormat = PF_B8G8R8A8)
		: FrameSize(InTextureExtent), CaptureRect(FIntPoint(0, 0), InTextureExtent), TextureSize(InTextureExtent)
	{
		Texture = RHICreateTexture(FRHITextureCreateDesc::Create2D(TEXT("TestSource"), InTextureExtent, InFormat)
			.SetFlags(TexCreate_RenderTargetable | TexCreate_ShaderResource));
	}

	TRefCountPtr<FRHITexture> GetFrameTexture() override
	{
		TextureQueries.fetch_add(1);
		return bOffersTexture.load() ? Texture : TRefCountPtr<FRHITexture>();
	}
	FIntPoint GetFrameSize() const override { return FrameSize; }
	FIntRect GetCaptureRect() const override { return CaptureRect; }
	FIntPoint GetTextureSize() const override { return TextureSize; }
	EPixelFormat GetPixelFormat() const override { return Texture->GetFormat(); }
	bool IsFinalColor() const override { return bFinalColor; }
	bool HasCPUFrame() const override { return false; }

	// Between frames (the render thread is idle then): fills the texture with one colour.
	void Paint(const FLinearColor& Color)
	{
		const int32 Bytes = GetPixelFormatBytes(Texture->GetFormat());
		uint8 Texel[8];
		WriteTexel(Texture->GetFormat(), Color, Texel);
		for (int64 At = 0; At < Texture->GetDataSize(); At += Bytes) std::memcpy(Texture->GetData() + At, Texel, Bytes);
	}
	void PaintPicture(int32 Picture)
	{
		const FColor C = ColorForPicture(Picture);
		FColor* Texels = reinterpret_cast<FColor*>(Texture->GetData());
		for (int64 I = 0; I < Texture->GetDataSize() / 4; ++I) Texels[I] = C;
	}

	FTextureRHIRef Texture;
	FIntPoint FrameSize;
	FIntRect CaptureRect;
	FIntPoint TextureSize;
	bool bFinalColor = true;
	std::atomic<bool> bOffersTexture{true};
	std::atomic<int32> TextureQueries{0};
};

// How often a render command of this name ran since the last call with the same counter.
class FRenderCommandCounter
{
public:
	explicit FRenderCommandCounter(const TCHAR* InName) : Name(InName) { Baseline = CountAll(); }
	int32 TakeNew()
	{
		const int32 Now = CountAll();
		const int32 New = Now - Baseline;
		Baseline = Now;
		return New;
	}
private:
	int32 CountAll() const { return GetRenderCommandRunCount(*Name); }
	FString Name;
	int32 Baseline = 0;
};

// Keeps the render thread busy from construction until a thread next blocks waiting for it (a fence or a flush),
// or until the hold ends: the render commands enqueued meanwhile have not run. Needs the threaded renderer.
class FRenderThreadHold
{
public:
	FRenderThreadHold()
	{
		std::shared_ptr<FEventRef> Event = Released;
		ENQUEUE_RENDER_COMMAND(HoldRenderThread)([Event](FRHICommandListImmediate&) { (*Event)->Wait(); });
		SetRenderCommandFenceWaitObserver([Event] { (*Event)->Trigger(); });
	}
	~FRenderThreadHold()
	{
		SetRenderCommandFenceWaitObserver(nullptr);
		(*Released)->Trigger();
	}
	UE_NONCOPYABLE(FRenderThreadHold)

private:
	std::shared_ptr<FEventRef> Released = std::make_shared<FEventRef>(true);
};

inline FColor PixelAt(const TArray<uint8>& Pixels, int32 Width, int32 X, int32 Y)
{
	FColor C;
	std::memcpy(&C, Pixels.GetData() + (int64(Y) * Width + X) * 4, 4);
	return C;
}
