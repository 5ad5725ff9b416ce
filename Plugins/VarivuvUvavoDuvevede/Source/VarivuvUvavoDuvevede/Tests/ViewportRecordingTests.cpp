// Viewport recordings through the recorder: with and without the widgets, the preset, the head-mounted-display
// path and screenshots.
#include "AudioFrameGrabber.h"
#include "Camera/CameraComponent.h"
#include "Engine/GameEngine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "HAL/PlatformMisc.h"
#include "Misc/Paths.h"
#include "RecorderTestSupport.h"
#include "ViewportTestSupport.h"
#include "Slate/SceneViewport.h"
#include "Widgets/Colors/SColorBlock.h"
#include "Widgets/SCanvas.h"

#include <png.h>

namespace
{
const uint32 WidgetRGB = 0xff0000;
const uint32 BlackRGB = 0x000000;

// A decoded PNG: BGRA texels, rows from the top.
struct FPngPicture
{
	int32 Width = 0, Height = 0;
	TArray<FColor> Pixels;
	FColor At(int32 X, int32 Y) const { return Pixels[Y * Width + X]; }
};

bool ReadPng(const FString& Path, FPngPicture& Out)
{
	png_image Image = {};
	Image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&Image, TCHAR_TO_UTF8(*Path))) return false;
	Image.format = PNG_FORMAT_BGRA;
	Out.Width = int32(Image.width);
	Out.Height = int32(Image.height);
	Out.Pixels.SetNumUninitialized(Out.Width * Out.Height);
	const bool bRead = png_image_finish_read(&Image, nullptr, Out.Pixels.GetData(), 0, nullptr) != 0;
	png_image_free(&Image);
	return bRead;
}

class ViewportRecorderTest : public RecorderTest
{
protected:
	ViewportRecorderTest() { ExtraCommandLine = TEXT("-ResX=320 -ResY=180"); }
	void TearDown() override
	{
		FPlatformMisc::SetDeviceMakeAndModel(FString());
		RecorderTest::TearDown();
	}

	// A red block over the viewport's left half, top quarter: (0..160, 0..45) of the 320 x 180 viewport.
	void AddWidget()
	{
		TSharedRef<SCanvas> Canvas = MakeShared<SCanvas>();
		Canvas->AddSlot(MakeShared<SColorBlock>(FLinearColor(1, 0, 0, 1)), FVector2D(0, 0), FVector2D(160, 45));
		GEngine->GameViewport->AddViewportWidgetContent(Canvas);
	}

	bool StartViewport(const FString& File, bool bRecordUI, int32 Width = 0, int32 Height = 0, bool bAudio = false)
	{
		return Recorder->StartRecording(File, 30, Width, Height, FRuntimeEncoderSettings(), bRecordUI, bAudio, false, false, 0.f, false, nullptr);
	}
};

TEST_F(ViewportRecorderTest, WithUIRecordsTheWidgetsOverThePicture)
{
	AddWidget();
	const FString File = PathOf("ui.mp4");
	ASSERT_TRUE(StartViewport(File, true));
	Step(40);
	Recorder->StopRecording_NativeAPI();
	const FReadBackFile Read = ReadRecording(Utf8(File), {{40, 20}, {240, 20}, {40, 120}});
	ASSERT_TRUE(Read.bHasVideo);
	EXPECT_EQ(Read.Video.Width, 320);
	EXPECT_EQ(Read.Video.Height, 180);
	EXPECT_GE(Read.Video.Frames, 10);
	for (const auto& Colours : Read.Colours)
	{
		EXPECT_LE(ColourDistance(Colours[0], WidgetRGB), 40);
		EXPECT_LE(ColourDistance(Colours[1], BlackRGB), 40);
		EXPECT_LE(ColourDistance(Colours[2], BlackRGB), 40);
	}
}

// Read back from the file, each recording shows what the game drew: the scene alone, or with the widget over it.
TEST_F(ViewportRecorderTest, RecordingsWithAndWithoutTheUIShowWhatTheGameDrew)
{
	SpawnStillScene();
	SpawnPlayerZero(true, true);
	AddWidget();
	const TArray<FIntPoint> Points = {FIntPoint(40, 20), FIntPoint(160, 90), FIntPoint(300, 170)};
	for (bool bRecordUI : {false, true})
	{
		const FString File = PathOf(bRecordUI ? "with-ui.mp4" : "scene.mp4");
		ASSERT_TRUE(StartViewport(File, bRecordUI));
		Step(30);
		const TArray<FColor> Drawn = DrawnPixels(Points);
		Recorder->StopRecording_NativeAPI();
		const FReadBackFile Read = ReadRecording(Utf8(File), {{40, 20}, {160, 90}, {300, 170}});
		ASSERT_TRUE(Read.bHasVideo);
		EXPECT_EQ(Read.Video.Width, 320);
		EXPECT_EQ(Read.Video.Height, 180);
		ASSERT_GE(Read.Colours.size(), size_t(5));
		// The box ahead is lit and coloured: the scene is really there.
		EXPECT_GT(ColourDistance(Drawn[1].DWColor() & 0xffffff, BlackRGB), 60);
		for (const auto& Colours : Read.Colours)
		{
			EXPECT_LE(ColourDistance(Colours[0], bRecordUI ? WidgetRGB : Drawn[0].DWColor() & 0xffffff), 40) << bRecordUI;
			EXPECT_LE(ColourDistance(Colours[1], Drawn[1].DWColor() & 0xffffff), 40) << bRecordUI;
			EXPECT_LE(ColourDistance(Colours[2], Drawn[2].DWColor() & 0xffffff), 40) << bRecordUI;
		}
	}
}

TEST_F(ViewportRecorderTest, PerformancePresetRecords720pAt30WithTheMainSubmix)
{
	const FString File = PathOf("performance.mp4");
	ASSERT_TRUE(Recorder->StartRecordingWithPreset(ERuntimeRecordingPreset::Performance, File, true));
	EXPECT_EQ(Device->GetNumListeners(Device->GetMainSubmixObject()), 1);
	EXPECT_TRUE(FVarivuvUvavoDuvevedeTestAccess::Listener(Recorder)->IsListening());
	Step(30);
	// A half-second hitch: the frames keep their capture times, so the file spans it.
	GEngineLoop.SetFixedDeltaTime(0.5, true);
	Step();
	GEngineLoop.SetFixedDeltaTime(1.0 / 60.0, true);
	Step(29);
	Recorder->StopRecording_NativeAPI();
	const FReadBackFile Read = ReadRecording(Utf8(File));
	ASSERT_TRUE(Read.bHasVideo);
	EXPECT_EQ(Read.Video.Width, 1280);
	EXPECT_EQ(Read.Video.Height, 720);
	EXPECT_TRUE(Read.bHasAudio);
	// Timed by capture at 30 per second (not one frame per engine frame): about a second of frames.
	EXPECT_NEAR(double(Read.Video.Frames), 28.0, 4.0);
	EXPECT_GT(Read.Video.Span, double(Read.Video.Frames) / 30.0 + 0.3);
}

TEST_F(ViewportRecorderTest, AnEmptyFileNameFollowsTheOutputPathRules)
{
	ASSERT_TRUE(StartViewport(FString(), true));
	const FString Path = Recorder->GetLastRecordingFilepath();
	EXPECT_TRUE(Path.EndsWith(TEXT("/.mp4"))) << Utf8(Path);
	EXPECT_FALSE(FPaths::IsRelative(Path));
	Recorder->StopRecording_NativeAPI();
	IFileManager::Get().Delete(*Path);
}

TEST_F(ViewportRecorderTest, HeadMountedDisplayNeedsPlayerZerosPawnAndCamera)
{
	FPlatformMisc::SetDeviceMakeAndModel(TEXT("oCuLuS|Quest 3"));
	const FString File = PathOf("hmd.mp4");
	EXPECT_FALSE(StartViewport(File, true, 640, 360));
	SpawnPlayerZero(false, false);
	EXPECT_FALSE(StartViewport(File, true, 640, 360));
	EXPECT_FALSE(FVarivuvUvavoDuvevedeTestAccess::Encoder(Recorder).IsValid());
	EXPECT_FALSE(Recorder->IsRecordingInProgress());
}

TEST_F(ViewportRecorderTest, HeadMountedDisplayRecordsThePawnsCameraAtTheCallersSize)
{
	struct FCase
	{
		const TCHAR* Device;
		bool bRecordsCamera;
	};
	UCameraComponent* Camera = SpawnPlayerZero(true, true);
	ASSERT_NE(Camera, nullptr);

	AddWidget();
	for (const FCase& Case : {FCase{TEXT("Oculus|Quest 3"), true}, FCase{TEXT("Meta|OCULUS Rift S"), true}, FCase{TEXT("Valve|Index"), false}})
	{
		FPlatformMisc::SetDeviceMakeAndModel(Case.Device);
		const FString File = PathOf("hmd.mp4");
		// Asks for the widgets and for postponed encoding; the camera path sets both aside.
		ASSERT_TRUE(Recorder->StartRecording(File, 30, 640, 360, FRuntimeEncoderSettings(), true, false, false, false, 0.f, true, nullptr))
			<< Utf8(FString(Case.Device));
		if (Case.bRecordsCamera)
		{
			// Not postponed: the file is written while the recording runs.
			EXPECT_TRUE(StepUntil([&] { return IFileManager::Get().FileExists(*File); }, 300)) << Utf8(FString(Case.Device));
		}
		else
		{
			Step(30);
			EXPECT_FALSE(IFileManager::Get().FileExists(*File));
		}
		Step(10);
		Recorder->StopRecording_NativeAPI();
		const FReadBackFile Read = ReadRecording(Utf8(File), {{80, 40}});
		ASSERT_TRUE(Read.bHasVideo) << Utf8(FString(Case.Device));
		EXPECT_EQ(Read.Video.Width, 640);
		EXPECT_EQ(Read.Video.Height, 360);
		ASSERT_FALSE(Read.Colours.empty());
		// The camera's picture has no widgets; the viewport's has the red block there.
		EXPECT_EQ(ColourDistance(Read.Colours.back()[0], WidgetRGB) <= 40, !Case.bRecordsCamera) << Utf8(FString(Case.Device));
		IFileManager::Get().Delete(*File);
	}
}

TEST_F(ViewportRecorderTest, ScreenshotsOfTheNextFrameWithAndWithoutTheUI)
{
	AddWidget();
	Step();
	Recorder->MakeScreenshot(PathOf("with-ui"), true);
	// Written once the next frame has been presented.
	EXPECT_FALSE(IFileManager::Get().FileExists(*PathOf("with-ui.png")));
	Step();
	Recorder->MakeScreenshot(PathOf("without-ui.png"), false);
	Step();
	FPngPicture WithUI, WithoutUI;
	ASSERT_TRUE(ReadPng(PathOf("with-ui.png"), WithUI));
	ASSERT_TRUE(ReadPng(PathOf("without-ui.png"), WithoutUI));
	for (const FPngPicture* Picture : {&WithUI, &WithoutUI})
	{
		EXPECT_EQ(Picture->Width, 320);
		EXPECT_EQ(Picture->Height, 180);
	}
	EXPECT_EQ(WithUI.At(40, 20), FColor(255, 0, 0, 255));
	EXPECT_EQ(WithUI.At(240, 20), FColor(0, 0, 0, 255));
	EXPECT_EQ(WithoutUI.At(40, 20), FColor(0, 0, 0, 255));

	// No name: the engine's name in its screenshot folder.
	Recorder->MakeScreenshot(FString(), true);
	Step();
	EXPECT_TRUE(IFileManager::Get().FileExists(*(FPaths::ScreenShotDir() / TEXT("ScreenShot.png")))) << Utf8(FPaths::ScreenShotDir());
}
} // namespace
