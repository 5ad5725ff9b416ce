// The viewport tests' bench: a booted engine whose game window is small, ways to lay its window out, and a
// grabber run over a source.
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraComponent.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "Engine/GameEngine.h"
#include "FrameCaptureTestSupport.h"
#include "Framework/Application/SlateApplication.h"
#include "LaunchEngineLoop.h"
#include "Rendering/SlateRenderer.h"
#include "RuntimeFrameGrabber.h"
#include "Slate/SceneViewport.h"
#include "Widgets/Colors/SColorBlock.h"
#include "Widgets/SCanvas.h"
#include "Widgets/SOverlay.h"
#include "Widgets/SViewport.h"
#include "Widgets/SWindow.h"
#include "ViewportTestTypes.h"

#include <gtest/gtest.h>

#include <atomic>

// Player 0 in the game world, with a pawn when bWithPawn, and the pawn with a camera at the origin looking down
// +X when bWithCamera (the camera is returned).
inline UCameraComponent* SpawnPlayerZero(bool bWithPawn, bool bWithCamera)
{
	UWorld* World = GEngine->GetGameWorld();
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	if (!bWithPawn) return nullptr;
	APawn* Pawn = World->SpawnActor<APawn>();
	Controller->Possess(Pawn);
	if (!bWithCamera) return nullptr;
	UCameraComponent* Camera = NewObject<UCameraComponent>(Pawn, UCameraComponent::StaticClass(), FName(TEXT("PlayerCamera")));
	Pawn->SetRootComponent(Camera);
	Camera->RegisterComponent();
	return Camera;
}

// The source's texture as the render thread sees it, after the frames so far.
inline TRefCountPtr<FRHITexture> TextureOf(IRuntimeFrameSource& Source)
{
	TRefCountPtr<FRHITexture> Texture;
	ENQUEUE_RENDER_COMMAND(ReadFrameTexture)([&](FRHICommandListImmediate&) { Texture = Source.GetFrameTexture(); });
	FlushRenderingCommands();
	return Texture;
}

class ViewportTest : public ::testing::Test
{
protected:
	explicit ViewportTest(const TCHAR* CommandLine = TEXT("-ResX=320 -ResY=180")) : Engine(CommandLine) { FRHICPUDevice::ResetSimulation(); }
	~ViewportTest() override { FDynamicRHI::SetInterfaceTypeOverride(ERHIInterfaceType::Hidden); }

	UGameEngine* GameEngine() const { return Cast<UGameEngine>(GEngine); }
	TSharedRef<SWindow> Window() const { return GameEngine()->GameViewportWindow.ToSharedRef(); }
	TSharedRef<SViewport> ViewportWidget() const { return GameEngine()->GameViewportWidget.ToSharedRef(); }
	FSceneViewport& SceneViewport() const { return *GameEngine()->SceneViewport; }

	// The window's client area becomes Size (physical pixels) and holds a canvas with the viewport widget at
	// Position with ViewportSize (Slate units); returns the canvas for more widgets.
	TSharedRef<SCanvas> PlaceViewport(FVector2D Size, FVector2D Position, FVector2D ViewportSize, float DPIScale = 1.f)
	{
		TSharedRef<SCanvas> Canvas = MakeShared<SCanvas>();
		Canvas->AddSlot(ViewportWidget(), Position, ViewportSize);
		Window()->Resize(Size);
		Window()->SetDPIScaleFactor(DPIScale);
		Window()->SetContent(Canvas);
		Engine.Step();
		return Canvas;
	}

	// Runs a 60 fps grabber over Source for Frames frames and returns what it captured.
	TArray<FCapturedVideoFrame> Capture(const TSharedPtr<IRuntimeFrameSource, ESPMode::ThreadSafe>& Source, int32 Frames)
	{
		TSharedPtr<FRuntimeFrameGrabber, ESPMode::ThreadSafe> Grabber = MakeShared<FRuntimeFrameGrabber, ESPMode::ThreadSafe>(Source, 60);
		Grabber->Start(false);
		Engine.Step(Frames);
		TArray<FCapturedVideoFrame> Frames_;
		FCapturedVideoFrame Frame;
		while (Grabber->PopFrame(Frame)) Frames_.Add(MoveTemp(Frame));
		Grabber->Stop();
		return Frames_;
	}

	FScopedTestEngine Engine;
};

// Counts the back buffers Slate presents for one window.
class FPresentCounter
{
public:
	explicit FPresentCounter(const SWindow* InWindow) : Window(InWindow)
	{
		Handle = FSlateApplication::Get().GetRenderer()->OnBackBufferReadyToPresent().AddRaw(this, &FPresentCounter::OnPresent);
	}
	~FPresentCounter()
	{
		FSlateRenderer* Renderer = FSlateApplication::Get().GetRenderer();
		const FDelegateHandle Removed = Handle;
		ENQUEUE_RENDER_COMMAND(RemovePresentCounter)([Renderer, Removed](FRHICommandListImmediate&) { Renderer->OnBackBufferReadyToPresent().Remove(Removed); });
		FlushRenderingCommands();
	}
	int32 Presents() const { return Count.load(); }
	FRHITexture* LastBackBuffer() const { return Last.load(); }

private:
	void OnPresent(SWindow& Presented, const FTextureRHIRef& BackBuffer)
	{
		if (&Presented != Window) return;
		Count.fetch_add(1);
		Last.store(BackBuffer.GetReference());
	}
	const SWindow* Window;
	FDelegateHandle Handle;
	std::atomic<int32> Count{0};
	std::atomic<FRHITexture*> Last{nullptr};
};
