// The recorder's lifecycle: starts, the pump, both stops, events, queries and the last-seconds write-out.
#include "HAL/PlatformProcess.h"
#include "MFSinkWriterTestHooks.h"
#include "AudioFrameGrabber.h"
#include "EncoderTestSupport.h"
#include "RecorderTestSupport.h"
#include "VarivuvUvavoDuvevedeSettings.h"
#include "mfapi.h"

ZORVA_PRIVATE_MEMBER(FGrabberDebugFrameIndex, FRuntimeFrameGrabber, DebugFrameIndex, std::atomic<int32>);

namespace
{
class RecorderEndToEndTest : public RecorderTest
{
public:
	RecorderEndToEndTest()
	{
		ExtraCommandLine = TEXT("-ini:Engine:[/Script/VarivuvUvavoDuvevede.VarivuvUvavoDuvevedeSettings]:bDebugDumpEachFrame=True");
	}
};
} // namespace

TEST_F(RecorderEndToEndTest, RenderTargetWithAudioGoesFromStartToFinishedFile)
{
	const FString File = PathOf("first.mp4");
	// Every engine frame captured at 120 frames per second.
	GEngineLoop.SetFixedDeltaTime(1.0 / 120.0, true);
	ASSERT_TRUE(StartRenderTarget(File, 320, 180, true, 0.f, false, false, false, 120));
	EXPECT_TRUE(Recorder->IsRecordingInProgress());
	EXPECT_EQ(Recorder->GetLastRecordingFilepath(), File);
	EXPECT_EQ(Probe->Started, 1);
	Step(240);

	Recorder->StopRecording(Latent(7), Probe);
	EXPECT_TRUE(Probe->Resumed.IsEmpty());
	int32 DumpedAtFinish = -1, DumpedAfterStop = -1;
	FReadBackFile AtFinish;
	Probe->OnFinished = [&] {
		DumpedAtFinish = CountDumpedFrames();
		DumpedAfterStop = (*FVarivuvUvavoDuvevedeTestAccess::Grabber(Recorder).*Member(FGrabberDebugFrameIndex())).load();
		AtFinish = ReadRecording(Utf8(File), {{20, 90}, {300, 90}});
	};
	ASSERT_TRUE(StepUntil([&] { return Probe->Finished > 0; }));
	EXPECT_FALSE(Recorder->IsRecordingInProgress());
	EXPECT_EQ(Probe->Resumed, TArray<int32>({7}));
	EXPECT_EQ(Probe->Finished, 1);

	// The file was final when the event fired.
	ASSERT_TRUE(AtFinish.bOpened);
	ASSERT_TRUE(AtFinish.bHasVideo);
	ASSERT_TRUE(AtFinish.bHasAudio);
	EXPECT_EQ(AtFinish.Video.Codec, "h264");
	EXPECT_EQ(AtFinish.Audio.Codec, "aac");
	EXPECT_EQ(AtFinish.Video.Width, 320);
	EXPECT_EQ(AtFinish.Video.Height, 180);
	EXPECT_EQ(AtFinish.Audio.SampleRate, 48000);
	EXPECT_EQ(AtFinish.Audio.Channels, 2);
	EXPECT_GE(AtFinish.Video.Frames, 50);
	// Every frame was dumped; those the stop handed on are numbered from 0 again, over the first ones. How many
	// that is depends on how far the pump, which runs in real time, is behind at the stop.
	EXPECT_LE(DumpedAtFinish, AtFinish.Video.Frames);
	EXPECT_GE(DumpedAtFinish, AtFinish.Video.Frames - DumpedAfterStop);
	EXPECT_LT(DumpedAfterStop, DumpedAtFinish);
	// Both streams run to the end of the recording. (The picture starts a few captures late: the first
	// read-backs of a recording are discarded.)
	EXPECT_NEAR(AtFinish.Video.End, AtFinish.Audio.End, 0.05);
	EXPECT_LT(AtFinish.Audio.Start, 0.05);
	for (const auto& Colours : AtFinish.Colours)
	{
		EXPECT_LE(ColourDistance(Colours[0], RedRGB), 40);
		EXPECT_LE(ColourDistance(Colours[1], BlueRGB), 40);
	}
	for (int32 Frame = 0; Frame < 10; ++Frame) Step();
	EXPECT_EQ(Probe->Finished, 1);
}

TEST_F(RecorderTest, OddSizesAreRoundedDownToEvenForTheEncoder)
{
	struct FCase
	{
		int32 Width, Height;
	};
	for (const FCase& Case : {FCase{1281, 720}, FCase{1280, 721}})
	{
		const FString File = PathOf("odd_" + std::to_string(Case.Width) + "x" + std::to_string(Case.Height) + ".mp4");
		ASSERT_TRUE(StartRenderTarget(File, Case.Width, Case.Height, false));
		Step(20);
		Recorder->StopRecording_NativeAPI();
		const FReadBackFile Read = ReadRecording(Utf8(File));
		ASSERT_TRUE(Read.bHasVideo) << Case.Width;
		EXPECT_EQ(Read.Video.Width, 1280);
		EXPECT_EQ(Read.Video.Height, 720);
	}
}

TEST_F(RecorderTest, LastSecondsAndPostponingChooseTheEncoder)
{
	struct FCase
	{
		float LastSeconds;
		bool bPostpone;
		bool bBufferOnly;
	};
	for (const FCase& Case : {FCase{0.f, false, false}, FCase{5.f, false, true}, FCase{5.f, true, false}})
	{
		const FString File = PathOf("choice.mp4");
		IFileManager::Get().Delete(*File);
		ASSERT_TRUE(StartRenderTarget(File, 320, 180, true, Case.LastSeconds, Case.bPostpone));
		TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> Encoder = FVarivuvUvavoDuvevedeTestAccess::Encoder(Recorder);
		const bool bBufferOnly = dynamic_cast<FBufferOnlyVideoEncoder*>(Encoder.Get()) != nullptr;
		const bool bMediaFoundation = dynamic_cast<FMediaFoundationVideoEncoder*>(Encoder.Get()) != nullptr;
		EXPECT_EQ(bBufferOnly, Case.bBufferOnly);
		EXPECT_EQ(bMediaFoundation, !Case.bBufferOnly);
		Step(30);
		// Only an encoder that writes as it goes has opened its file by now; a paused one has not. The pump runs
		// in real time beside the stepped engine: step on until it has handed the encoder frames.
		const bool bWritesAsItGoes = Case.LastSeconds <= 0.f;
		const FRuntimeVideoEncoder* Core = dynamic_cast<FRuntimeVideoEncoder*>(Encoder.Get());
		ASSERT_TRUE(StepUntil([&] { return bWritesAsItGoes ? IFileManager::Get().FileExists(*File) : FTestAccess::VideoQueued(*Core) > 0; }, CatchUpFrames));
		Encoder.Reset();
		EXPECT_EQ(IFileManager::Get().FileExists(*File), bWritesAsItGoes) << Case.LastSeconds << " " << Case.bPostpone;
		Recorder->StopRecording_NativeAPI();
		EXPECT_FALSE(Recorder->IsRecordingInProgress());
		// The buffer-only encoder writes nothing at its stop; the others have written the file by then.
		const FReadBackFile Read = ReadRecording(Utf8(File));
		EXPECT_EQ(Read.bHasVideo, !Case.bBufferOnly) << Case.LastSeconds << " " << Case.bPostpone;
		EXPECT_EQ(Read.bHasAudio, !Case.bBufferOnly);
	}
}

TEST_F(RecorderTest, ManualCaptureOnlyTimesFramesByCountAndRecordsNoAudio)
{
	const FString File = PathOf("manual.mp4");
	ASSERT_TRUE(StartRenderTarget(File, 320, 180, true, 0.f, false, true, false, 30));
	EXPECT_FALSE(FVarivuvUvavoDuvevedeTestAccess::Listener(Recorder)->IsListening());
	int32 Requested = 0;
	for (int32 Frame = 0; Frame < 150; ++Frame)
	{
		// Irregular requests: their capture times do not matter.
		if (Frame % 7 == 0 || Frame % 11 == 0)
		{
			EXPECT_TRUE(Recorder->CaptureSingleFrame());
			++Requested;
		}
		Step();
	}
	Step(10);
	Recorder->StopRecording_NativeAPI();
	const FReadBackFile Read = ReadRecording(Utf8(File));
	ASSERT_TRUE(Read.bHasVideo);
	EXPECT_FALSE(Read.bHasAudio);
	// Every request is a frame of the file.
	EXPECT_EQ(Read.Video.Frames, Requested);
	// Frames follow each other at exactly one interval, whatever their capture times.
	EXPECT_NEAR(Read.Video.Span, double(Read.Video.Frames) / 30.0, 0.002);
	EXPECT_FALSE(Recorder->CaptureSingleFrame());

	// A few requests, stopped right after the last one: still one frame each.
	for (const int32 Requests : {1, 2, 4, 5})
	{
		const FString Few = PathOf("manual-" + std::to_string(Requests) + ".mp4");
		ASSERT_TRUE(StartRenderTarget(Few, 320, 180, false, 0.f, false, true, false, 30));
		Step();
		for (int32 Request = 0; Request < Requests; ++Request) Recorder->CaptureSingleFrame();
		Step(Requests);
		Recorder->StopRecording_NativeAPI();
		EXPECT_EQ(ReadRecording(Utf8(Few)).Video.Frames, Requests) << Requests << " requests";
	}
}

TEST_F(RecorderTest, SecondStartFailsAndTheFirstRecordingContinues)
{
	const FString First = PathOf("one.mp4");
	const FString Second = PathOf("two.mp4");
	ASSERT_TRUE(StartRenderTarget(First));
	Step(10);
	EXPECT_FALSE(StartRenderTarget(Second));
	EXPECT_FALSE(Recorder->StartRecordingRenderTargetWithPreset(Target, ERuntimeRecordingPreset::Performance, Second));
	EXPECT_TRUE(Recorder->IsRecordingInProgress());
	EXPECT_EQ(Recorder->GetLastRecordingFilepath(), First);
	EXPECT_EQ(Probe->Started, 1);
	// Outside manual capture a request is accepted and ignored.
	EXPECT_TRUE(Recorder->CaptureSingleFrame());
	Step(30);
	Recorder->StopRecording_NativeAPI();
	EXPECT_GE(ReadRecording(Utf8(First)).Video.Frames, 10);
	EXPECT_FALSE(IFileManager::Get().FileExists(*Second));
}

TEST_F(RecorderTest, NameEndingInSlashFailsAndTheNextStartSucceeds)
{
	EXPECT_FALSE(StartRenderTarget(PathOf("folder") + TEXT("/")));
	EXPECT_FALSE(Recorder->IsRecordingInProgress());
	EXPECT_TRUE(Recorder->GetLastRecordingFilepath().IsEmpty());
	EXPECT_EQ(Probe->Started, 0);
	const FString File = PathOf("after");
	ASSERT_TRUE(StartRenderTarget(File));
	EXPECT_EQ(Recorder->GetLastRecordingFilepath(), File + TEXT(".mp4"));
	Step(30);
	Recorder->StopRecording_NativeAPI();
	EXPECT_TRUE(ReadRecording(Utf8(File + TEXT(".mp4"))).bHasVideo);
}

TEST_F(RecorderTest, AudioNeedsAMainDeviceAtASupportedRate)
{
	FAudioDeviceTestHooks::SetMainDeviceSampleRate(22050);
	EXPECT_FALSE(StartRenderTarget(PathOf("rate.mp4")));
	EXPECT_TRUE(StartRenderTarget(PathOf("rate.mp4"), 320, 180, false));
	Recorder->StopRecording_NativeAPI();
	FAudioDeviceTestHooks::SetMainDeviceSampleRate(44100);
	ASSERT_TRUE(StartRenderTarget(PathOf("rate44.mp4")));
	Step(60);
	Recorder->StopRecording_NativeAPI();
	EXPECT_EQ(ReadRecording(Utf8(PathOf("rate44.mp4"))).Audio.SampleRate, 44100);
	FAudioDeviceTestHooks::SetMainDeviceAvailable(false);
	EXPECT_FALSE(StartRenderTarget(PathOf("none.mp4")));
	FAudioDeviceTestHooks::SetMainDeviceAvailable(true);
	FAudioDeviceTestHooks::SetMainDeviceSampleRate(48000);
}

TEST_F(RecorderTest, ARecordingCarriesTheSoundOfItsOwnSubmix)
{
	// The fixture's tone (0.3) plays on the main submix; a louder one plays on a submix of its own.
	USoundSubmix* Music = NewObject<USoundSubmix>(GetTransientPackage(), USoundSubmix::StaticClass(), FName(TEXT("Music")));
	Music->AddToRoot();
	UToneSoundLibrary::PlayTone(660.f, 0.5f, Music);
	struct FCase
	{
		USoundSubmix* Submix;
		float Peak;
	};
	// The main submix hears both (0.3 + 0.5 at their common peaks at most), the music submix only its own.
	for (const FCase& Case : {FCase{Music, 0.5f}, FCase{nullptr, 0.8f}})
	{
		const FString File = PathOf(Case.Submix ? "music.mp4" : "main.mp4");
		ASSERT_TRUE(Recorder->StartRecordingRenderTarget(Target, File, 30, 320, 180, FRuntimeEncoderSettings(), true, false, false, 0.f, false, Case.Submix));
		Step(60);
		Recorder->StopRecording_NativeAPI();
		const FReadBackFile Read = ReadRecording(Utf8(File));
		ASSERT_TRUE(Read.bHasAudio);
		EXPECT_NEAR(Read.Audio.AudioPeak, Case.Peak, 0.06f) << Utf8(File);
	}
	Music->RemoveFromRoot();
}

TEST_F(RecorderTest, LatentStopWithoutARecordingResumesWithinTheCall)
{
	Recorder->StopRecording(Latent(3), Probe);
	EXPECT_EQ(Probe->Resumed, TArray<int32>({3}));
	// No usable context: nothing to resume.
	Recorder->StopRecording(Latent(4), nullptr);
	// Linkage -1 or a function the target lacks resume nothing.
	Recorder->StopRecording(Latent(-1), Probe);
	Recorder->StopRecording(FLatentActionInfo(5, 5, TEXT("NoSuchFunction"), Probe), Probe);
	Recorder->StopRecording_NativeAPI();
	Step(3);
	EXPECT_EQ(Probe->Resumed, TArray<int32>({3}));
	EXPECT_EQ(Probe->Finished, 0);
}

TEST_F(RecorderTest, TwoStopsGiveOneFinishedEventAfterTheFileIsFinal)
{
	const FString File = PathOf("twice.mp4");
	ASSERT_TRUE(StartRenderTarget(File));
	Step(30);
	bool bFinalAtEvent = false;
	Probe->OnFinished = [&] { bFinalAtEvent = ReadRecording(Utf8(File)).Video.Frames > 0 && !Recorder->IsRecordingInProgress(); };
	Recorder->StopRecording(Latent(1), Probe);
	Recorder->StopRecording(Latent(2), Probe);
	EXPECT_EQ(Probe->Resumed, TArray<int32>({2}));
	ASSERT_TRUE(StepUntil([&] { return Probe->Finished > 0; }));
	Step(5);
	EXPECT_EQ(Probe->Finished, 1);
	EXPECT_TRUE(bFinalAtEvent);
	EXPECT_EQ(Probe->Resumed, TArray<int32>({2, 1}));
}

TEST_F(RecorderTest, LatentStopWithoutContextStillFinishesAndBroadcasts)
{
	ASSERT_TRUE(StartRenderTarget(PathOf("nocontext.mp4")));
	Step(10);
	URecorderTestProbe* Gone = NewObject<URecorderTestProbe>();
	Recorder->StopRecording(FLatentActionInfo(9, 9, TEXT("ResumeLatent"), Gone), nullptr);
	ASSERT_TRUE(StepUntil([&] { return Probe->Finished > 0; }));
	EXPECT_TRUE(Gone->Resumed.IsEmpty());
}

TEST_F(RecorderTest, NativeStopReturnsWithTheFileFinalAndNoEvent)
{
	const FString File = PathOf("native.mp4");
	ASSERT_TRUE(StartRenderTarget(File));
	Step(40);
	Recorder->StopRecording_NativeAPI();
	EXPECT_FALSE(Recorder->IsRecordingInProgress());
	const FReadBackFile Read = ReadRecording(Utf8(File));
	EXPECT_TRUE(Read.bHasVideo);
	EXPECT_TRUE(Read.bHasAudio);
	EXPECT_FALSE(FVarivuvUvavoDuvevedeTestAccess::Encoder(Recorder).IsValid());
	Step(5);
	EXPECT_EQ(Probe->Finished, 0);
	// Nothing is left recording on the device.
	EXPECT_FALSE(Device->IsRecording(nullptr));
	Recorder->StopRecording_NativeAPI();
}

TEST_F(RecorderTest, LatentStopDuringEngineExitBlocksUntilTheFileIsFinal)
{
	const FString File = PathOf("exit.mp4");
	ASSERT_TRUE(StartRenderTarget(File));
	Step(30);
	RequestEngineExit(TEXT("test"));
	Recorder->StopRecording(Latent(1), Probe);
	EXPECT_FALSE(Recorder->IsRecordingInProgress());
	EXPECT_TRUE(ReadRecording(Utf8(File)).bHasVideo);
	ResetEngineExitRequest();
	ASSERT_TRUE(StepUntil([&] { return Probe->Finished > 0; }));
	EXPECT_EQ(Probe->Resumed, TArray<int32>({1}));
}

TEST_F(RecorderTest, EngineExitDuringARecordingFinalisesTheFile)
{
	const FString File = PathOf("shutdown.mp4");
	ASSERT_TRUE(StartRenderTarget(File));
	Step(30);
	FCoreDelegates::OnBeginFrame.Remove(Painter);
	Target->RemoveFromRoot();
	Probe->RemoveFromRoot();
	Engine.reset();
	const FReadBackFile Read = ReadRecording(Utf8(File));
	EXPECT_TRUE(Read.bHasVideo);
	EXPECT_TRUE(Read.bHasAudio);
}

TEST_F(RecorderTest, CircularBufferIsWrittenOutOnlyDuringTheRecording)
{
	ASSERT_TRUE(StartRenderTarget(PathOf("ring.mp4"), 320, 180, true, 1.f));
	// Nothing has been pushed yet: the ring is empty and there is nothing to write.
	EXPECT_FALSE(Recorder->EncodeCircularBufferToVideo(PathOf("none")));
	EXPECT_FALSE(IFileManager::Get().FileExists(*PathOf("none_crash_recovery.mp4")));
	Step(150);
	const FString Base = PathOf("replay");
	ASSERT_TRUE(Recorder->EncodeCircularBufferToVideo(Base));
	const FReadBackFile Replay = ReadRecording(Utf8(Base + TEXT("_crash_recovery.mp4")));
	ASSERT_TRUE(Replay.bHasVideo);
	EXPECT_FALSE(Replay.bHasAudio);
	// About the last second at 30 frames per second.
	EXPECT_NEAR(double(Replay.Video.Frames), 30.0, 3.0);
	Recorder->StopRecording_NativeAPI();
	EXPECT_FALSE(Recorder->EncodeCircularBufferToVideo(PathOf("late")));
	EXPECT_FALSE(IFileManager::Get().FileExists(*PathOf("late_crash_recovery.mp4")));
	EXPECT_FALSE(IFileManager::Get().FileExists(*PathOf("ring.mp4")));
}

TEST_F(RecorderTest, EncoderFailureEndsTheRecordingWithoutEvents)
{
	FMFSinkWriterTestHooks::FailWriteSampleAfter(MFMediaType_Video, 5);
	ASSERT_TRUE(StartRenderTarget(PathOf("fails.mp4")));
	ASSERT_TRUE(StepUntil([&] { return !Recorder->IsRecordingInProgress(); }));
	FMFSinkWriterTestHooks::Reset();
	Step(3);
	EXPECT_EQ(Probe->Finished, 0);
	EXPECT_FALSE(FVarivuvUvavoDuvevedeTestAccess::Encoder(Recorder).IsValid());
	// Nothing keeps queueing without a reader.
	EXPECT_FALSE(FVarivuvUvavoDuvevedeTestAccess::Listener(Recorder)->IsListening());
	EXPECT_FALSE(FVarivuvUvavoDuvevedeTestAccess::Grabber(Recorder)->IsCapturing());
	EXPECT_FALSE(Device->IsRecording(nullptr));
	Recorder->StopRecording(Latent(4), Probe);
	EXPECT_EQ(Probe->Resumed, TArray<int32>({4}));
	// The next recording starts and runs normally.
	const FString Next = PathOf("next.mp4");
	ASSERT_TRUE(StartRenderTarget(Next));
	Step(20);
	Recorder->StopRecording_NativeAPI();
	EXPECT_TRUE(ReadRecording(Utf8(Next)).bHasVideo);
}

TEST_F(RecorderTest, AStartInsideOnRecordingStartedFails)
{
	bool bInner = true;
	Probe->OnStarted = [&] { bInner = StartRenderTarget(PathOf("inner.mp4")); };
	ASSERT_TRUE(StartRenderTarget(PathOf("outer.mp4")));
	EXPECT_FALSE(bInner);
	Probe->OnStarted = nullptr;
	Step(5);
	Recorder->StopRecording_NativeAPI();
}
