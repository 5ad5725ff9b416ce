// Starts by preset, starts without a render target or without a permitted adapter, and the plug-in's resources.
#include "AudioFrameGrabber.h"
#include "RecorderTestSupport.h"
#include "VarivuvUvavoDuvevedeSettings.h"

// Checks the preset table through the static ResolvePreset, then starts real recordings and judges
// them by the file they leave. The recording tests share the fixture's recorder, target, probe and
// audio device. Where a recording is made, the engine is stepped between the start and
// StopRecording_NativeAPI, and the file is read only once that stop has returned. Refused starts
// are judged by recorder state and by the absence of a started event.
TEST(RecorderPresets, EachPresetGivesItsRateSizeAndEncoderSettings)
{
	// Rows are filled by position, so the order of these members matters: neighbouring integers
	// such as Quality and QualityVsSpeed would swap without a compile error.
	struct FRow
	{
		ERuntimeRecordingPreset Preset;
		int32 FPS, Width, Height, Bitrate;
		ERuntimeEncoderProfile Profile;
		ERuntimeEncoderRCMode RCMode;
		int32 Quality, QualityVsSpeed;
		bool bLowLatency;
		int32 Keyframe;
	};
	using P = ERuntimeEncoderProfile;
	using R = ERuntimeEncoderRCMode;
	const FRow Rows[] = {
		{ERuntimeRecordingPreset::DefaultQuality, 30, 1920, 1080, 20000000, P::Profile_High, R::RC_Quality, 80, 80, false, 10},
		{ERuntimeRecordingPreset::HighQuality, 60, 1920, 1080, 40000000, P::Profile_High, R::RC_Quality, 95, 100, false, 15},
		{ERuntimeRecordingPreset::Performance, 30, 1280, 720, 10000000, P::Profile_Main, R::RC_Bitrate, 70, 50, true, 5},
		{ERuntimeRecordingPreset::Quality2K, 30, 2560, 1440, 35000000, P::Profile_High, R::RC_Quality, 85, 85, false, 10},
		{ERuntimeRecordingPreset::Quality2K_60FPS, 60, 2560, 1440, 70000000, P::Profile_High, R::RC_Quality, 90, 95, false, 15},
		{ERuntimeRecordingPreset::Quality4K, 30, 3840, 2160, 80000000, P::Profile_High, R::RC_Quality, 90, 90, false, 12},
		{ERuntimeRecordingPreset::Quality4K_60FPS, 60, 3840, 2160, 150000000, P::Profile_High, R::RC_Quality, 95, 100, false, 15},
	};
	for (const FRow& Row : Rows)
	{
		// The starting values -1, 1 and 50 match no row, so an output that a preset fails to write
		// shows up as a mismatch.
		int32 FPS = -1, Width = -1, Height = -1;
		FRuntimeEncoderSettings Settings;
		Settings.VideoBitrate = 1;
		float ScreenPercentage = 50.f;
		UVarivuvUvavoDuvevede::ResolvePreset(Row.Preset, FPS, Width, Height, Settings, ScreenPercentage);
		EXPECT_EQ(FPS, Row.FPS) << int32(Row.Preset);
		EXPECT_EQ(Width, Row.Width);
		EXPECT_EQ(Height, Row.Height);
		EXPECT_EQ(Settings.VideoBitrate, Row.Bitrate);
		EXPECT_EQ(Settings.Profile, Row.Profile);
		EXPECT_EQ(Settings.RCMode, Row.RCMode);
		EXPECT_EQ(Settings.TargetQuality, Row.Quality);
		EXPECT_EQ(Settings.WIN_QualityVsSpeed, Row.QualityVsSpeed);
		EXPECT_EQ(Settings.WIN_bUseLowLatencyEncoding, Row.bLowLatency);
		EXPECT_EQ(Settings.KEYFRAME_INTERVAL, Row.Keyframe);
		EXPECT_EQ(ScreenPercentage, 100.f);
	}
	// The cast value 42 must behave like Custom: the caller's -1, 1 and 50 come back unchanged.
	for (ERuntimeRecordingPreset Untouched : {ERuntimeRecordingPreset::Custom, ERuntimeRecordingPreset(42)})
	{
		int32 FPS = -1, Width = -1, Height = -1;
		FRuntimeEncoderSettings Settings;
		Settings.VideoBitrate = 1;
		float ScreenPercentage = 50.f;
		UVarivuvUvavoDuvevede::ResolvePreset(Untouched, FPS, Width, Height, Settings, ScreenPercentage);
		EXPECT_EQ(FPS, -1);
		EXPECT_EQ(Width, -1);
		EXPECT_EQ(Height, -1);
		EXPECT_EQ(Settings.VideoBitrate, 1);
		EXPECT_EQ(ScreenPercentage, 50.f);
	}
}

TEST_F(RecorderTest, RenderTargetPresetRecordsAtThePresetsValuesWithMainSubmixAudio)
{
	const FString File = PathOf("preset.mp4");
	ASSERT_TRUE(Recorder->StartRecordingRenderTargetWithPreset(Target, ERuntimeRecordingPreset::Performance, File));
	// The preset call takes no submix, so exactly one listener on the main submix shows that its
	// audio was hooked up there, and only once.
	EXPECT_EQ(Device->GetNumListeners(Device->GetMainSubmixObject()), 1);
	EXPECT_TRUE(FVarivuvUvavoDuvevedeTestAccess::Listener(Recorder)->IsListening());
	Step(60);
	// The source has the preset's size too: the 320 x 180 target is captured at 1280 x 720.
	EXPECT_EQ(FVarivuvUvavoDuvevedeTestAccess::CaptureSize(Recorder), FIntPoint(1280, 720));
	Recorder->StopRecording_NativeAPI();
	// Both points lie at mid-height. The target is enlarged four times, so x 100 and 1200 show its
	// columns 25 and 300, in the red left part and the blue right part.
	const FReadBackFile Read = ReadRecording(Utf8(File), {{100, 360}, {1200, 360}});
	ASSERT_TRUE(Read.bHasVideo);
	EXPECT_EQ(Read.Video.Width, 1280);
	EXPECT_EQ(Read.Video.Height, 720);
	EXPECT_TRUE(Read.bHasAudio);
	// Timed by capture, not by count: about a second at 30 frames per second.
	EXPECT_NEAR(double(Read.Video.Frames), 28.0, 4.0);
	// Calling back() on an empty vector is undefined, so the test must end here if no colours were
	// read.
	ASSERT_FALSE(Read.Colours.empty());
	EXPECT_LE(ColourDistance(Read.Colours.back()[0], RedRGB), 40);
	EXPECT_LE(ColourDistance(Read.Colours.back()[1], BlueRGB), 40);
}

TEST_F(RecorderTest, CustomPresetUsesDefaultsAndTheTargetsOwnSize)
{
	const FString File = PathOf("custom.mp4");
	// Custom resolves to no width or height, and this call passes none, so 320 x 180 can only come
	// from the target.
	ASSERT_TRUE(Recorder->StartRecordingRenderTargetWithPreset(Target, ERuntimeRecordingPreset::Custom, File));
	Step(40);
	Recorder->StopRecording_NativeAPI();
	const FReadBackFile Read = ReadRecording(Utf8(File));
	ASSERT_TRUE(Read.bHasVideo);
	EXPECT_EQ(Read.Video.Width, 320);
	EXPECT_EQ(Read.Video.Height, 180);
}

TEST_F(RecorderTest, NullRenderTargetStartsAndCapturesNothing)
{
	const FString File = PathOf("nothing.mp4");
	// Audio is off as well, so neither stream gets any data. The start still succeeds, and the
	// stop has to cope with a recording that has no frames.
	ASSERT_TRUE(Recorder->StartRecordingRenderTarget(nullptr, File, 30, 320, 180, FRuntimeEncoderSettings(), false, false, false, 0.f, false, nullptr));
	Step(20);
	Recorder->StopRecording_NativeAPI();
	EXPECT_FALSE(Recorder->IsRecordingInProgress());
	EXPECT_FALSE(ReadRecording(Utf8(File)).bHasVideo);
}

TEST_F(RecorderTest, WithoutAPermittedAdapterNoRecordingStartsNotEvenALastSecondsOne)
{
	// Set before the start, because the adapter decides whether the start is accepted.
	GRHIAdapterName = TEXT("Intel(R) UHD Graphics 770");
	EXPECT_FALSE(StartRenderTarget(PathOf("intel.mp4")));
	EXPECT_FALSE(Recorder->IsRecordingInProgress());
	// Its last seconds could never be written out: the write-out needs an encoder from the factory.
	EXPECT_FALSE(StartRenderTarget(PathOf("intel.mp4"), 320, 180, true, 3.f));
	EXPECT_FALSE(Recorder->IsRecordingInProgress());
	EXPECT_FALSE(FVarivuvUvavoDuvevedeTestAccess::Encoder(Recorder));
	// Covers both refused starts: neither may broadcast the started event.
	EXPECT_EQ(Probe->Started, 0);

	// Where every vendor is allowed, it starts and its last seconds can be saved.
	GetMutableDefault<UVarivuvUvavoDuvevedeSettings>()->bForceHardwareAccelerationForAllVendors = true;
	ASSERT_TRUE(StartRenderTarget(PathOf("intel.mp4"), 320, 180, true, 3.f));
	// The ring needs frames before the write-out, which returns false while it is empty.
	Step(30);
	// Has to come before the stop, since the ring can be written out only while the recording
	// runs.
	EXPECT_TRUE(Recorder->EncodeCircularBufferToVideo(PathOf("intel_last")));
	Recorder->StopRecording_NativeAPI();
	// The settings default object is shared by the whole process, so the flag is put back for the
	// tests that follow.
	GetMutableDefault<UVarivuvUvavoDuvevedeSettings>()->bForceHardwareAccelerationForAllVendors = false;
}

TEST_F(RecorderTest, PluginResourcesDirectory)
{
	const FString Dir = Recorder->GetPluginResourcesDirectory();
	// Only the end of the path is compared, as the part before it depends on where the project
	// lies.
	EXPECT_TRUE(Dir.EndsWith(TEXT("/VarivuvUvavoDuvevede/Resources"))) << Utf8(Dir);
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*Dir));
	// Looks the function up by name through reflection, so a rename breaks this at run time, not
	// at compile time. The result must equal that of the direct call.
	FReflectedCall Call(Recorder, FName(TEXT("GetPluginResourcesDirectory")));
	ASSERT_TRUE(Call.Invoke());
	EXPECT_EQ(Call.Get<FString>(TEXT("ReturnValue")), Dir);
}
