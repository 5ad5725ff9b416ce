// FViewport: a render target that a window shows, and FScreenshotRequest: the engine's pending screenshot.
#pragma once

#include "CoreMinimal.h"
#include "RenderResource.h"

#include <atomic>

class ENGINE_API FViewport : public FRenderTarget
{
public:
	// Any thread: the size the viewport renders at, in physical pixels.
	FIntPoint GetSizeXY() const override { return FIntPoint(SizeX.load(), SizeY.load()); }

protected:
	std::atomic<int32> SizeX{0};
	std::atomic<int32> SizeY{0};
};

// A screenshot of the next frame the game draws, written as a PNG file once that frame has been presented.
// Game thread.
struct ENGINE_API FScreenshotRequest
{
	// InFilename: a path (a relative one is taken under the screenshot folder, FPaths::ScreenShotDir) with or
	// without ".png"; empty: "ScreenShot" in that folder. bAddFilenameSuffix appends the first free five-digit
	// number ("ScreenShot00000.png"). bInShowUI: the viewport's area of the window with every widget drawn over
	// it; otherwise the game's picture alone. HDR screenshots are not offered; the flag is ignored.
	static void RequestScreenshot(const FString& InFilename, bool bInShowUI, bool bAddFilenameSuffix, bool bHDRScreenshot = false);
	static bool IsScreenshotRequested() { return bIsScreenshotRequested; }
	static const FString& GetFilename() { return Filename; }
	static bool ShouldShowUI() { return bShowUI; }
	static void Reset();
	// The default name and folder for an empty or relative name.
	static void CreateViewportScreenShotFilename(FString& InOutFilename);

private:
	static bool bIsScreenshotRequested;
	static bool bShowUI;
	static FString Filename;
};
