// The recorder's camera operations: camera and cine-camera recordings read back from their files, their checks,
// the camera preview and its events.
#include "CameraTestSupport.h"
#include "EncoderTestSupport.h"
#include "MultiCameraFrameSource.h"
#include "RecorderTestSupport.h"

ZORVA_PRIVATE_MEMBER(FGrabberSource, FRuntimeFrameGrabber, Source, TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe>);
ZORVA_PRIVATE_MEMBER(FRecorderPreviewSource, UVarivuvUvavoDuvevede, PreviewSource, TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe>);

namespace
{
class CameraRecordingTest : public RecorderTest
{
protected:
	void SetUp() override
	{
		RecorderTest::SetUp();
		World = GEngine->GetGameWorld();
		ASSERT_NE(World, nullptr);
		Scene = MakeUnique<FCameraTestScene>(World);
		Camera = Scene->AddCamera(FVector(0, 0, 0));
		Scene->AddLights();
		Scene->AddBox(FVector(500, 0, 0), FVector(100, 100, 100), Scene->MakeSurface(FLinearColor(0.8f, 0.2f, 0.1f), 0.5f), 3);
		Scene->AddBox(FVector(1000, 300, 0), FVector(100, 100, 100), Scene->MakeSurface(FLinearColor(0.1f, 0.2f, 0.9f)));
		Recorder->OnPreviewStarted.AddDynamic(Probe, &URecorderTestProbe::HandleStarted);
		Recorder->OnPreviewStopped.AddDynamic(Probe, &URecorderTestProbe::HandleFinished);
	}
	void TearDown() override
	{
		// The tests' event handlers capture their own locals, which are gone by now.
		Probe->OnStarted = nullptr;
		Probe->OnFinished = nullptr;
		Recorder->StopCameraPreview();
		Scene.reset();
		RecorderTest::TearDown();
	}

	bool StartCamera(UCameraComponent* InCamera, const FString& File, ERenderChannel Channel = ERenderChannel::Default, int32 Width = 320,
		int32 Height = 180, bool bAudio = true)
	{
		return Recorder->StartRecordingCamera(InCamera, File, 30, Width, Height, FRuntimeEncoderSettings(), bAudio, false, false, 0.f, false,
			nullptr, 100.f, Channel, nullptr, FRuntimeSelectiveRenderingSettings());
	}
	FReadBackFile RecordAndRead(const FString& File, int32 Frames, const std::vector<std::pair<int, int>>& Points = {})
	{
		Step(Frames);
		Recorder->StopRecording_NativeAPI();
		return ReadRecording(Utf8(File), Points);
	}

	// The frame source the running recording was started with, and its encoder.
	template <typename T>
	T* RecordedSource() const
	{
		TSharedPtr<FRuntimeFrameGrabber, ESPMode::ThreadSafe> Grabber = FVarivuvUvavoDuvevedeTestAccess::Grabber(Recorder);
		return Grabber ? dynamic_cast<T*>((Grabber.Get()->*Member(FGrabberSource())).Get()) : nullptr;
	}
	FRuntimeVideoEncoder* RecordedEncoder() const { return static_cast<FRuntimeVideoEncoder*>(FVarivuvUvavoDuvevedeTestAccess::Encoder(Recorder).Get()); }
	FCameraFrameSource* PreviewSource() const { return static_cast<FCameraFrameSource*>((Recorder->*Member(FRecorderPreviewSource())).Get()); }

	UWorld* World = nullptr;
	TUniquePtr<FCameraTestScene> Scene;
	UCameraComponent* Camera = nullptr;
};
} // namespace

TEST_F(CameraRecordingTest, ACameraRecordingIsWrittenAtItsSizeAndRateWithSound)
{
	const FString File = PathOf("camera.mp4");
	ASSERT_TRUE(StartCamera(Camera, File));
	EXPECT_TRUE(Recorder->IsRecordingInProgress());
	EXPECT_EQ(Recorder->GetLastRecordingFilepath(), File);
	const FReadBackFile Read = RecordAndRead(File, 90, {{160, 90}, {5, 5}});
	ASSERT_TRUE(Read.bHasVideo);
	ASSERT_TRUE(Read.bHasAudio);
	EXPECT_EQ(Read.Video.Codec, "h264");
	EXPECT_EQ(Read.Video.Width, 320);
	EXPECT_EQ(Read.Video.Height, 180);
	EXPECT_NEAR(Read.Video.FrameRate, 30.0, 1.0);
	EXPECT_EQ(Read.Video.Profile, 100);
	EXPECT_EQ(Read.Audio.Codec, "aac");
	// 1.5 s at 30 per second, less the captures that a recording's start and stop never read back.
	EXPECT_GE(Read.Video.Frames, 38);
	ASSERT_FALSE(Read.Colours.empty());
	// The red box straight ahead, lit; the sky around it.
	const uint32_t Box = Read.Colours.back()[0];
	EXPECT_GT((Box >> 16) & 0xff, (Box >> 8) & 0xff);
	EXPECT_NE(Read.Colours.back()[0], Read.Colours.back()[1]);
}

TEST_F(CameraRecordingTest, ACameraPresetRecordingTakesThePresetsRateSizeAndSound)
{
	UCineCameraComponent* Cine = Scene->AddCineCamera(FVector(0, 0, 0));
	struct FCase
	{
		const char* Name;
		ERuntimeRecordingPreset Preset;
		bool bCine;
		double FrameSeconds;
		int32 Frames;
		int32 Width, Height, Profile;
	};
	const FCase Cases[] = {
		{"cine camera, performance", ERuntimeRecordingPreset::Performance, true, 1.0 / 30.0, 30, 1280, 720, 77},
		// No size and no rate: the source's default size, thirty frames a second and the default settings.
		{"camera, custom", ERuntimeRecordingPreset::Custom, false, 1.0 / 60.0, 40, 1280, 720, 100},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString File = PathOf(std::string(Case.Name).substr(0, 4) + "-preset.mp4");
		GEngineLoop.SetFixedDeltaTime(Case.FrameSeconds, true);
		ASSERT_TRUE(Case.bCine ? Recorder->StartRecordingCineCameraWithPreset(Cine, Case.Preset, File, ERenderChannel::Default, nullptr)
							   : Recorder->StartRecordingCameraWithPreset(Camera, Case.Preset, File, ERenderChannel::Default, nullptr));
		const FReadBackFile Read = RecordAndRead(File, Case.Frames);
		ASSERT_TRUE(Read.bHasVideo);
		EXPECT_EQ(Read.Video.Width, Case.Width);
		EXPECT_EQ(Read.Video.Height, Case.Height);
		EXPECT_NEAR(Read.Video.FrameRate, 30.0, 1.0);
		EXPECT_EQ(Read.Video.Profile, Case.Profile);
		// A preset recording always has sound.
		EXPECT_TRUE(Read.bHasAudio);
	}
}

TEST_F(CameraRecordingTest, EachCameraStartHandsItsSourceTheCallersSettings)
{
	UCineCameraComponent* Cine = Scene->AddCineCamera(FVector(0, 0, 0));
	UMaterial* Custom = NewObject<UMaterial>();
	Custom->MaterialDomain = MD_PostProcess;
	Custom->AddToRoot();
	AActor* Shown = Scene->AddBox(FVector(500, -300, 0), FVector(50, 50, 50), nullptr);
	AActor* Hidden = Scene->AddBox(FVector(500, 300, 0), FVector(50, 50, 50), nullptr);
	FRuntimeSelectiveRenderingSettings Selection;
	Selection.ShowOnlyActors = {Shown};
	Selection.HiddenActors = {Hidden};
	const FString File = PathOf("settings.mp4");

	struct FCase
	{
		const char* Name;
		TFunction<bool()> Start;
		FIntPoint Size;
		float ScreenPercentage;
		ERenderChannel Channel;
		UMaterialInterface* Material;
		TArray<AActor*> ShowOnly, Hidden;
	};
	const FCase Cases[] = {
		{"camera", [&] {
			 return Recorder->StartRecordingCamera(Camera, File, 30, 400, 224, FRuntimeEncoderSettings(), false, false, false, 0.f, false, nullptr,
				 50.f, ERenderChannel::SceneDepth, Custom, Selection);
		 }, FIntPoint(400, 224), 50.f, ERenderChannel::SceneDepth, Custom, {Shown}, {Hidden}},
		{"cine camera", [&] {
			 return Recorder->StartRecordingCineCamera(Cine, File, 30, 224, 400, FRuntimeEncoderSettings(), false, false, false, 0.f, false, nullptr,
				 75.f, ERenderChannel::ObjectMask, nullptr, Selection);
		 }, FIntPoint(224, 400), 75.f, ERenderChannel::ObjectMask, nullptr, {Shown}, {Hidden}},
		// The preset's size and screen percentage, the caller's channel and material, no actor lists.
		{"camera preset", [&] {
			 return Recorder->StartRecordingCameraWithPreset(Camera, ERuntimeRecordingPreset::Performance, File, ERenderChannel::WorldNormal, Custom);
		 }, FIntPoint(1280, 720), 100.f, ERenderChannel::WorldNormal, Custom, {}, {}},
		{"cine camera preset", [&] {
			 return Recorder->StartRecordingCineCameraWithPreset(Cine, ERuntimeRecordingPreset::Custom, File, ERenderChannel::PackedMRSA, nullptr);
		 }, FIntPoint(1280, 720), 100.f, ERenderChannel::PackedMRSA, nullptr, {}, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_TRUE(Case.Start());
		const FCameraFrameSource* Source = RecordedSource<FCameraFrameSource>();
		ASSERT_NE(Source, nullptr);
		EXPECT_EQ(Source->GetFrameSize(), Case.Size);
		EXPECT_EQ(Source->GetScreenPercentage(), Case.ScreenPercentage);
		EXPECT_EQ(Source->GetRenderChannel(), Case.Channel);
		EXPECT_EQ(FCameraFrameSourceTestAccess::Material(*Source), Case.Material);
		EXPECT_EQ(FCameraFrameSourceTestAccess::ShowOnly(*Source), Case.ShowOnly);
		EXPECT_EQ(FCameraFrameSourceTestAccess::Hidden(*Source), Case.Hidden);
		Recorder->StopRecording_NativeAPI();
	}
	Custom->RemoveFromRoot();
}

TEST_F(CameraRecordingTest, ABadCameraOrAnEmptyNameFailsAndLeavesTheRecorderIdle)
{
	UCameraComponent* Garbage = Scene->AddCamera(FVector(0, 0, 0));
	Garbage->MarkAsGarbage();
	UCineCameraComponent* GarbageCine = Scene->AddCineCamera(FVector(0, 0, 0));
	GarbageCine->MarkAsGarbage();
	const FString File = PathOf("never.mp4");
	EXPECT_FALSE(StartCamera(nullptr, File));
	EXPECT_FALSE(StartCamera(Garbage, File));
	EXPECT_FALSE(StartCamera(Camera, TEXT("")));
	EXPECT_FALSE(Recorder->StartRecordingCineCamera(GarbageCine, File, 30, 320, 180, FRuntimeEncoderSettings(), false, false, false, 0.f, false,
		nullptr, 100.f, ERenderChannel::Default, nullptr, FRuntimeSelectiveRenderingSettings()));
	EXPECT_FALSE(Recorder->StartRecordingCameraWithPreset(nullptr, ERuntimeRecordingPreset::Performance, File, ERenderChannel::Default, nullptr));
	EXPECT_FALSE(Recorder->StartRecordingCineCameraWithPreset(GarbageCine, ERuntimeRecordingPreset::Performance, File, ERenderChannel::Default, nullptr));
	EXPECT_FALSE(Recorder->StartRecordingCameraWithPreset(Camera, ERuntimeRecordingPreset::Performance, TEXT(""), ERenderChannel::Default, nullptr));
	EXPECT_FALSE(Recorder->IsRecordingInProgress());
	EXPECT_FALSE(FVarivuvUvavoDuvevedeTestAccess::Encoder(Recorder));
	EXPECT_EQ(Probe->Started, 0);
	// Idle, not stuck: a good start follows.
	ASSERT_TRUE(StartCamera(Camera, File, ERenderChannel::Default, 320, 180, false));
	Recorder->StopRecording_NativeAPI();
}

TEST_F(CameraRecordingTest, EachChannelRecordsItsOwnPicture)
{
	// Pixels of the decoded pictures: the marked box ahead, the plain box right of it, the sky.
	const std::vector<std::pair<int, int>> Points = {{160, 90}, {210, 90}, {5, 5}};
	auto Grey = [](uint32_t C) { return int((C >> 16) & 0xff); };
	TMap<ERenderChannel, std::vector<uint32_t>> Pictures;
	for (int32 Index = 0; Index <= int32(ERenderChannel::CustomPostProcess); ++Index)
	{
		const ERenderChannel Channel = ERenderChannel(Index);
		const FString File = PathOf("channel" + std::to_string(Index) + ".mp4");
		ASSERT_TRUE(StartCamera(Camera, File, Channel, 320, 180, false)) << Index;
		const FReadBackFile Read = RecordAndRead(File, 24, Points);
		ASSERT_TRUE(Read.bHasVideo) << Index;
		ASSERT_FALSE(Read.Colours.empty()) << Index;
		Pictures.Add(Channel, Read.Colours.back());
	}
	// Depth: grey grows with distance (4.5 m, 9.5 m, the sky beyond the range).
	const std::vector<uint32_t>& Depth = Pictures[ERenderChannel::SceneDepth];
	EXPECT_NEAR(Grey(Depth[0]), 45, 4);
	EXPECT_NEAR(Grey(Depth[1]), 95, 4);
	EXPECT_GT(Grey(Depth[2]), 245);
	// The object mask: the stencil colour on the marked box only.
	const std::vector<uint32_t>& Mask = Pictures[ERenderChannel::ObjectMask];
	EXPECT_LE(ColourDistance(Mask[0], 0x0323c5), 12);
	EXPECT_LE(ColourDistance(Mask[1], 0x000000), 8);
	EXPECT_LE(ColourDistance(Mask[2], 0x000000), 8);
	// The base colour shows the marked box red and the plain box blue.
	const std::vector<uint32_t>& Base = Pictures[ERenderChannel::BaseColor];
	EXPECT_GT((Base[0] >> 16) & 0xff, Base[0] & 0xff);
	EXPECT_GT(Base[1] & 0xff, (Base[1] >> 16) & 0xff);
	// The marked box's albedo (0.8, 0.2, 0.1) in display colour, unlit.
	EXPECT_LE(ColourDistance(Base[0], 0xe77c59), 12);
	// Every channel's picture of the marked box differs from the plain picture but the boxes channel's, whose box
	// lines lie off these pixels.
	for (const auto& [Channel, Picture] : Pictures)
	{
		// The overview of the buffers without a name shows base colour in this corner of the picture.
		if (Channel == ERenderChannel::Default || Channel == ERenderChannel::BoundingBox2D || Channel == ERenderChannel::CustomPostProcess) continue;
		// Lit under an adapted exposure, the box may show close to its albedo: the base colour is checked above.
		if (Channel == ERenderChannel::BaseColor) continue;
		EXPECT_GT(ColourDistance(Picture[0], Pictures[ERenderChannel::Default][0]), 8) << int32(Channel);
	}
	EXPECT_LE(ColourDistance(Pictures[ERenderChannel::BoundingBox2D][0], Pictures[ERenderChannel::Default][0]), 12);
}

TEST_F(CameraRecordingTest, PreviewEventsComeInOrderAndEachPreviewHasItsOwnTarget)
{
	TArray<FString> Events;
	Probe->OnStarted = [&] { Events.Add(TEXT("started")); };
	Probe->OnFinished = [&] { Events.Add(TEXT("stopped")); };

	Recorder->StopCameraPreview();
	EXPECT_TRUE(Events.IsEmpty());
	EXPECT_EQ(Recorder->GetCameraPreviewRenderTarget(), nullptr);

	UTextureRenderTarget2D* First = Recorder->StartCameraPreview(Camera, 30, 320, 180);
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(FIntPoint(First->SizeX, First->SizeY), FIntPoint(320, 180));
	// The plain picture at full resolution: no channel, no material, no actor lists.
	ASSERT_NE(PreviewSource(), nullptr);
	EXPECT_EQ(PreviewSource()->GetRenderTarget(), First);
	EXPECT_EQ(PreviewSource()->GetRenderChannel(), ERenderChannel::Default);
	EXPECT_EQ(PreviewSource()->GetScreenPercentage(), 100.f);
	EXPECT_EQ(FCameraFrameSourceTestAccess::Material(*PreviewSource()), nullptr);
	EXPECT_TRUE(FCameraFrameSourceTestAccess::ShowOnly(*PreviewSource()).IsEmpty());
	EXPECT_TRUE(FCameraFrameSourceTestAccess::Hidden(*PreviewSource()).IsEmpty());
	TWeakObjectPtr<UTextureRenderTarget2D> FirstWeak = First;
	UTextureRenderTarget2D* Second = Recorder->StartCameraPreview(Camera, 30, 0, 0);
	ASSERT_NE(Second, nullptr);
	EXPECT_NE(Second, First);
	EXPECT_EQ(FIntPoint(Second->SizeX, Second->SizeY), FIntPoint(1280, 720));
	EXPECT_EQ(Recorder->GetCameraPreviewRenderTarget(), Second);
	EXPECT_EQ(Events, TArray<FString>({TEXT("started"), TEXT("stopped"), TEXT("started")}));

	// A bad camera leaves the running preview alone.
	EXPECT_EQ(Recorder->StartCameraPreview(nullptr, 30, 320, 180), nullptr);
	EXPECT_EQ(Recorder->GetCameraPreviewRenderTarget(), Second);
	EXPECT_EQ(Events.Num(), 3);

	// The preview draws the camera into its target every tick.
	Step(3);
	const TArray<FLinearColor> Texels = ReadRenderTarget(Second);
	ASSERT_EQ(Texels.Num(), 1280 * 720);
	EXPECT_NE(TexelAt(Texels, 1280, 640, 360), TexelAt(Texels, 1280, 10, 10));

	TWeakObjectPtr<UTextureRenderTarget2D> SecondWeak = Second;
	Recorder->StopCameraPreview();
	EXPECT_EQ(Events.Last(), TEXT("stopped"));
	EXPECT_EQ(Recorder->GetCameraPreviewRenderTarget(), nullptr);
	Recorder->StopCameraPreview();
	EXPECT_EQ(Events.Num(), 4);
	// No render target stays rooted once its preview has ended.
	CollectGarbage();
	EXPECT_FALSE(FirstWeak.IsValid());
	EXPECT_FALSE(SecondWeak.IsValid());
}

TEST_F(CameraRecordingTest, APreviewWhoseCameraHasGoneStillStops)
{
	TArray<FString> Events;
	Probe->OnFinished = [&] { Events.Add(TEXT("stopped")); };
	TWeakObjectPtr<UTextureRenderTarget2D> Target = Recorder->StartCameraPreview(Camera, 30, 320, 180);
	ASSERT_TRUE(Target.IsValid());
	Camera->GetOwner()->Destroy();
	CollectGarbage();
	Step(2);
	// The preview keeps its target (with the last picture) until it is stopped.
	EXPECT_EQ(Recorder->GetCameraPreviewRenderTarget(), Target.Get());

	Recorder->StopCameraPreview();
	EXPECT_EQ(Events, TArray<FString>({TEXT("stopped")}));
	EXPECT_EQ(Recorder->GetCameraPreviewRenderTarget(), nullptr);
	CollectGarbage();
	EXPECT_FALSE(Target.IsValid());
}

TEST_F(CameraRecordingTest, APreviewAndARecordingOfOneCameraRunSideBySide)
{
	UTextureRenderTarget2D* Preview = Recorder->StartCameraPreview(Camera, 30, 320, 180);
	ASSERT_NE(Preview, nullptr);
	const FString File = PathOf("beside.mp4");
	ASSERT_TRUE(StartCamera(Camera, File));
	Step(30);
	EXPECT_EQ(Recorder->GetCameraPreviewRenderTarget(), Preview);
	Recorder->StopRecording_NativeAPI();
	const FReadBackFile Read = ReadRecording(Utf8(File));
	ASSERT_TRUE(Read.bHasVideo);
	EXPECT_GE(Read.Video.Frames, 10);
	// Stopping the recording leaves the preview running.
	EXPECT_EQ(Recorder->GetCameraPreviewRenderTarget(), Preview);
	const int32 PreviewTargets = [] {
		int32 Count = 0;
		for (TObjectIterator<UTextureRenderTarget2D> It; It; ++It) Count += It->IsRooted() ? 1 : 0;
		return Count;
	}();
	// The fixture's own target and the preview's; the recording's has gone back to the collector.
	EXPECT_EQ(PreviewTargets, 2);
}

TEST_F(CameraRecordingTest, AFourCameraGridRecordsEachTileInItsOwnChannel)
{
	// Four cameras in one place, so every tile shows the same boxes in its own channel.
	TArray<UCameraComponent*> Cameras = {Camera};
	for (int32 I = 1; I < 4; ++I) Cameras.Add(Scene->AddCamera(FVector(0, 0, 0)));
	const TArray<ERenderChannel> Channels = {ERenderChannel::Default, ERenderChannel::SceneDepth, ERenderChannel::ObjectMask, ERenderChannel::BaseColor};
	const FString File = PathOf("grid.mp4");
	ASSERT_TRUE(Recorder->StartRecordingMultipleCameras(Cameras, Channels, {}, {}, File, 30, 641, 361, FRuntimeEncoderSettings(), false, false,
		false, 0.f, false, nullptr, 100.f));
	// Tiles of 320 × 180: the centre of each is its camera's marked box.
	const FReadBackFile Read = RecordAndRead(File, 30, {{160, 90}, {480, 90}, {160, 270}, {480, 270}});
	ASSERT_TRUE(Read.bHasVideo);
	EXPECT_EQ(Read.Video.Width, 640);
	EXPECT_EQ(Read.Video.Height, 360);
	ASSERT_FALSE(Read.Colours.empty());
	const std::vector<uint32_t>& Tiles = Read.Colours.back();
	EXPECT_GT((Tiles[0] >> 16) & 0xff, Tiles[0] & 0xff);
	EXPECT_LE(ColourDistance(Tiles[1], 0x2d2d2d), 6);
	EXPECT_LE(ColourDistance(Tiles[2], 0x0323c5), 12);
	EXPECT_LE(ColourDistance(Tiles[3], FLinearColor(0.8f, 0.2f, 0.1f).ToFColorSRGB().DWColor() & 0xffffff), 12);
}

TEST_F(CameraRecordingTest, AGridSkipsMissingCamerasAndPutsTheOthersSideBySide)
{
	UCameraComponent* Garbage = Scene->AddCamera(FVector(0, 0, 0));
	Garbage->MarkAsGarbage();
	UCameraComponent* Right = Scene->AddCamera(FVector(0, 300, 0));
	const FString File = PathOf("pair.mp4");
	// The recorder hands the source the valid cameras only, with the settings arrays as given: the two cameras take
	// the first two channels.
	ASSERT_TRUE(Recorder->StartRecordingMultipleCameras({nullptr, Camera, Garbage, Right},
		{ERenderChannel::Default, ERenderChannel::SceneDepth, ERenderChannel::ObjectMask, ERenderChannel::BaseColor}, {}, {}, File, 30, 640, 180,
		FRuntimeEncoderSettings(), false, false, false, 0.f, false, nullptr, 100.f));
	const FReadBackFile Read = RecordAndRead(File, 30, {{160, 90}, {480, 90}});
	ASSERT_TRUE(Read.bHasVideo);
	EXPECT_EQ(Read.Video.Width, 640);
	EXPECT_EQ(Read.Video.Height, 180);
	ASSERT_FALSE(Read.Colours.empty());
	// Left: the first valid camera's lit red box; right: the second camera's depth of the plain box ahead of it, 9.5 m.
	const uint32_t Left = Read.Colours.back()[0];
	EXPECT_GT((Left >> 16) & 0xff, (Left & 0xff) + 20);
	EXPECT_LE(ColourDistance(Read.Colours.back()[1], 0x5f5f5f), 6);
}

TEST_F(CameraRecordingTest, AGridRecordingIsWholeTilesOfTheRequestedSize)
{
	UCameraComponent* Garbage = Scene->AddCamera(FVector(0, 0, 0));
	Garbage->MarkAsGarbage();
	TArray<UCameraComponent*> Five = {Camera};
	for (int32 I = 1; I < 5; ++I) Five.Add(Scene->AddCamera(FVector(0, 0, 0)));
	struct FCase
	{
		TArray<UCameraComponent*> Cameras;
		int32 Width, Height;
		int32 Columns, Rows;
		FIntPoint Tile, Encoder;
	};
	const FCase Cases[] = {
		{{Five[0]}, 1920, 1080, 1, 1, FIntPoint(1920, 1080), FIntPoint(1920, 1080)},
		// Odd tiles are rounded down to even: the picture loses the remainder.
		{{Five[0], Five[1], Five[2]}, 1366, 768, 2, 2, FIntPoint(682, 384), FIntPoint(1364, 768)},
		{Five, 1000, 600, 3, 2, FIntPoint(332, 300), FIntPoint(996, 600)},
		{{Five[0], Five[1], Five[2], Five[3]}, 1000, 600, 2, 2, FIntPoint(500, 300), FIntPoint(1000, 600)},
		// No width asks for 1920 × 1080.
		{{Five[0], Five[1]}, 0, 720, 2, 1, FIntPoint(960, 1080), FIntPoint(1920, 1080)},
		// Only the valid cameras count.
		{{nullptr, Five[0], Garbage, Five[1]}, 641, 361, 2, 1, FIntPoint(320, 360), FIntPoint(640, 360)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Cameras.Num() << " cameras at " << Case.Width << "x" << Case.Height);
		ASSERT_TRUE(Recorder->StartRecordingMultipleCameras(Case.Cameras, {}, {}, {}, PathOf("sizes.mp4"), 30, Case.Width, Case.Height,
			FRuntimeEncoderSettings(), false, false, false, 0.f, false, nullptr, 100.f));
		const FRuntimeVideoEncoder* Encoder = RecordedEncoder();
		ASSERT_NE(Encoder, nullptr);
		EXPECT_EQ(FIntPoint(FRuntimeVideoEncoderTestAccess::Width(*Encoder), FRuntimeVideoEncoderTestAccess::Height(*Encoder)), Case.Encoder);
		const FMultiCameraFrameSource* Grid = RecordedSource<FMultiCameraFrameSource>();
		ASSERT_NE(Grid, nullptr);
		EXPECT_EQ(Grid->GetColumns(), Case.Columns);
		EXPECT_EQ(Grid->GetRows(), Case.Rows);
		EXPECT_EQ(Grid->GetTileSize(), Case.Tile);
		EXPECT_EQ(Grid->GetFrameSize(), Case.Encoder);
		for (const TSharedPtr<FCameraFrameSource, ESPMode::ThreadSafe>& Tile : Grid->GetCameraSources()) EXPECT_EQ(Tile->GetFrameSize(), Case.Tile);
		Recorder->StopRecording_NativeAPI();
	}
}

TEST_F(CameraRecordingTest, AGridWithoutAValidCameraOrANameFails)
{
	UCameraComponent* Garbage = Scene->AddCamera(FVector(0, 0, 0));
	Garbage->MarkAsGarbage();
	const FString File = PathOf("nogrid.mp4");
	auto Start = [&](const TArray<UCameraComponent*>& Cameras, const FString& Name) {
		return Recorder->StartRecordingMultipleCameras(Cameras, {}, {}, {}, Name, 30, 320, 180, FRuntimeEncoderSettings(), false, false, false, 0.f,
			false, nullptr, 100.f);
	};
	EXPECT_FALSE(Start({}, File));
	EXPECT_FALSE(Start({nullptr, Garbage}, File));
	EXPECT_FALSE(Start({Camera}, TEXT("")));
	EXPECT_FALSE(Recorder->IsRecordingInProgress());
	EXPECT_FALSE(FVarivuvUvavoDuvevedeTestAccess::Encoder(Recorder));
}
