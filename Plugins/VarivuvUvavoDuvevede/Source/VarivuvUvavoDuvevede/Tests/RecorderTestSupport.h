// The recorder's test bench: a booted engine on a driven clock posing as a machine with an NVIDIA adapter, a
// render target that content paints every frame (red left quarter, blue right quarter, a grey level that moves
// with the frame in between), a tone on the main submix rendered step by step with the frames, and a scratch
// folder.
#pragma once

#include "CoreMinimal.h"
#include "AudioDevice.h"
#include "BufferOnlyVideoEncoder.h"
#include "Engine/Engine.h"
#include "Engine/TextureRenderTarget2D.h"
#include "FrameCaptureTestSupport.h"
#include "HAL/FileManager.h"
#include "UObject/ReflectedCall.h"
#include "IRuntimeVideoEncoder.h"
#include "LaunchEngineLoop.h"
#include "MediaFoundationVideoEncoder.h"
#include "PrivateAccess.h"
#include "Misc/CoreDelegates.h"
#include "RecorderTestProbe.h"
#include "RecordingReadBack.h"
#include "RenderTargetWriter.h"
#include "RHI.h"
#include "RuntimeFrameGrabber.h"
#include "Sound/SoundSubmix.h"
#include "ToneSource.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "VarivuvUvavoDuvevede.h"

#include "TestFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <string>
#include <unistd.h>

ZORVA_PRIVATE_MEMBER(FRecorderGetEncoder, UVarivuvUvavoDuvevede, GetEncoder, TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe>() const);
ZORVA_PRIVATE_MEMBER(FRecorderFrameGrabber, UVarivuvUvavoDuvevede, FrameGrabber, TSharedPtr<FRuntimeFrameGrabber, ESPMode::ThreadSafe>);
ZORVA_PRIVATE_MEMBER(FRecorderAudioListener, UVarivuvUvavoDuvevede, AudioListener, FAudioFrameGrabber*);
ZORVA_PRIVATE_MEMBER(FRecorderPumpRunning, UVarivuvUvavoDuvevede, bPumpRunning, std::atomic<int32>);
ZORVA_PRIVATE_MEMBER(FGrabberWidth, FRuntimeFrameGrabber, Width, std::atomic<int32>);
ZORVA_PRIVATE_MEMBER(FGrabberHeight, FRuntimeFrameGrabber, Height, std::atomic<int32>);

// The recorder's own state, reached from the tests only.
class FVarivuvUvavoDuvevedeTestAccess
{
public:
	static TSharedPtr<IRuntimeVideoEncoder, ESPMode::ThreadSafe> Encoder(UVarivuvUvavoDuvevede* R) { return (R->*Member(FRecorderGetEncoder()))(); }
	static TSharedPtr<FRuntimeFrameGrabber, ESPMode::ThreadSafe> Grabber(UVarivuvUvavoDuvevede* R) { return R->*Member(FRecorderFrameGrabber()); }
	static FAudioFrameGrabber* Listener(UVarivuvUvavoDuvevede* R) { return R->*Member(FRecorderAudioListener()); }
	static bool PumpRunning(UVarivuvUvavoDuvevede* R) { return (R->*Member(FRecorderPumpRunning())).load() != 0; }
	// The size the running recording's grabber captures at; (0, 0) until it captures.
	static FIntPoint CaptureSize(UVarivuvUvavoDuvevede* R)
	{
		const TSharedPtr<FRuntimeFrameGrabber, ESPMode::ThreadSafe> G = Grabber(R);
		return G ? FIntPoint((*G.*Member(FGrabberWidth())).load(), (*G.*Member(FGrabberHeight())).load()) : FIntPoint(0, 0);
	}
};

inline const uint32 RedRGB = 0xff0000;
inline const uint32 BlueRGB = 0x0000ff;

class RecorderTest : public testing::Test
{
protected:
	// Extra engine switches for a test; set before SetUp runs (in the test's constructor).
	FString ExtraCommandLine;

	void SetUp() override
	{
		GRHIAdapterName = TEXT("NVIDIA GeForce RTX 4070");
		Scratch = MakeUnique<FScratchFolder>("zorva-recorder");
		Dir = Scratch->Path();
		const FString CommandLine = FString(TEXT("-saveddir=")) + FString(Dir.string().c_str()) + TEXT(" ") + ExtraCommandLine;
		Engine = MakeUnique<FScopedTestEngine>(*CommandLine);
		Recorder = GEngine->GetEngineSubsystem<UVarivuvUvavoDuvevede>();
		ASSERT_NE(Recorder, nullptr);
		Device = GEngine->GetMainAudioDeviceRaw();
		Device->SetManualRendering(true);
		AudioStart = FPlatformTime::Seconds();

		Target = NewObject<UTextureRenderTarget2D>();
		Target->AddToRoot();
		Target->InitCustomFormat(320, 180, PF_B8G8R8A8, true);
		Painter = FCoreDelegates::OnBeginFrame.AddLambda([this] {
			UTextureRenderTarget2D* RT = Target;
			const int32 W = RT->SizeX;
			const float Grey = float(GFrameCounter % 60) / 60.f;
			FRenderTargetWriter::EnqueueWrite(RT, [W, Grey](int32 X, int32) {
				if (X < W / 4) return FLinearColor(1, 0, 0, 1);
				if (X >= W * 3 / 4) return FLinearColor(0, 0, 1, 1);
				return FLinearColor(Grey, Grey, Grey, 1);
			});
		});
		UToneSoundLibrary::PlayTone(440.f, 0.3f, nullptr);

		Probe = NewObject<URecorderTestProbe>();
		Probe->AddToRoot();
		Recorder->OnRecordingStarted.AddDynamic(Probe, &URecorderTestProbe::HandleStarted);
		Recorder->OnRecordingFinished.AddDynamic(Probe, &URecorderTestProbe::HandleFinished);
	}

	void TearDown() override
	{
		FCoreDelegates::OnBeginFrame.Remove(Painter);
		if (Engine)
		{
			Recorder->StopRecording_NativeAPI();
			Target->RemoveFromRoot();
			Probe->RemoveFromRoot();
			Engine.reset();
		}
		Scratch.reset();
	}

	// Engine frames, each followed by the audio buffers that have become due on the driven clock. A frame lasts at
	// least the recorder's pump period in real time (the pump thread moves frames into the encoder every
	// millisecond of real time, whatever the driven clock says), as every frame of a running game does.
	void Step(int32 Frames = 1)
	{
		for (int32 I = 0; I < Frames; ++I)
		{
			const auto FrameEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(1500);
			Engine->Step(1);
			std::this_thread::sleep_until(FrameEnd);
			RenderDueAudio();
		}
	}
	void RenderDueAudio()
	{
		const double BufferSeconds = double(Device->GetPlatformSettings().CallbackBufferFrameSize) / Device->GetSampleRate();
		const int64 Due = int64((FPlatformTime::Seconds() - AudioStart) / BufferSeconds);
		if (Due > AudioBuffers)
		{
			Device->RenderBuffers(int32(Due - AudioBuffers));
			AudioBuffers = Due;
		}
	}
	bool StepUntil(const TFunction<bool()>& Condition, int32 MaxFrames = 600)
	{
		for (int32 I = 0; I < MaxFrames; ++I)
		{
			if (Condition()) return true;
			Step();
		}
		return Condition();
	}

	FString PathOf(const std::string& Name) const { return FString((Dir / Name).string().c_str()); }

	bool StartRenderTarget(const FString& File, int32 Width = 320, int32 Height = 180, bool bAudio = true, float LastSeconds = 0.f,
		bool bPostpone = false, bool bManualOnly = false, bool bFrameRateIndependent = false, int32 FPS = 30)
	{
		return Recorder->StartRecordingRenderTarget(Target, File, FPS, Width, Height, FRuntimeEncoderSettings(), bAudio, bFrameRateIndependent,
			bManualOnly, LastSeconds, bPostpone, nullptr);
	}

	FLatentActionInfo Latent(int32 Linkage) const { return FLatentActionInfo(Linkage, Linkage, TEXT("ResumeLatent"), Probe); }

	int32 CountDumpedFrames() const
	{
		int32 Count = 0;
		for (const auto& Entry : std::filesystem::directory_iterator(Dir))
		{
			if (Entry.path().filename().string().rfind("FrameGrabber_frame_", 0) == 0) ++Count;
		}
		return Count;
	}

	TUniquePtr<FScratchFolder> Scratch;
	std::filesystem::path Dir;
	TUniquePtr<FScopedTestEngine> Engine;
	UVarivuvUvavoDuvevede* Recorder = nullptr;
	FAudioDevice* Device = nullptr;
	double AudioStart = 0;
	int64 AudioBuffers = 0;
	UTextureRenderTarget2D* Target = nullptr;
	FDelegateHandle Painter;
	URecorderTestProbe* Probe = nullptr;
};

inline std::string Utf8(const FString& S) { return S.ToUtf8(); }
