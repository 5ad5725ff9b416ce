// The viewport tests' bench: a booted engine whose game window is small, ways to lay its window out, and a
// grabber run over a source.
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/DirectionalLight.h"
#include "Engine/SkyLight.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Materials/Material.h"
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

// A still scene in front of player 0's camera: a floor, an orange box ahead, a sun and a sky.
inline void SpawnStillScene()
{
	UWorld* World = GEngine->GetGameWorld();
	auto Mesh = [World](UStaticMesh::EBasicShape Shape, FVector Location, FVector Scale, FLinearColor Colour) {
		UMaterial* Material = NewObject<UMaterial>(World);
		Material->DefaultBaseColor = Colour;
		FString Error;
		Material->CompileExpressions(Error);
		AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(Location, FRotator::ZeroRotator());
		Actor->SetActorScale3D(Scale);
		Actor->GetStaticMeshComponent()->SetStaticMesh(UStaticMesh::GetBasicShape(Shape));
		Actor->GetStaticMeshComponent()->SetMaterial(0, Material);
	};
	Mesh(UStaticMesh::EBasicShape::Plane, FVector(0, 0, -100), FVector(30, 30, 1), FLinearColor(0.3f, 0.3f, 0.3f));
	Mesh(UStaticMesh::EBasicShape::Cube, FVector(400, 0, 0), FVector(1.5, 1.5, 1.5), FLinearColor(0.9f, 0.4f, 0.05f));
	World->SpawnActor<ADirectionalLight>(FVector(0, 0, 1000), FRotator(-50, 30, 0));
	World->SpawnActor<ASkyLight>(FVector(0, 0, 500), FRotator::ZeroRotator());
}

// Texels of the scene viewport's picture (what the game drew) at Points, after the frames so far.
inline TArray<FColor> DrawnPixels(const TArray<FIntPoint>& Points)
{
	TArray<FColor> Colours;
	FSceneViewport* Viewport = Cast<UGameEngine>(GEngine)->SceneViewport.Get();
	ENQUEUE_RENDER_COMMAND(ReadDrawnPixels)([&](FRHICommandListImmediate&) {
		FTextureRHIRef Texture = Viewport->GetViewportRenderTargetTexture();
		for (const FIntPoint& P : Points)
		{
			FColor C;
			std::memcpy(&C, Texture->GetData() + (int64(P.Y) * Texture->GetSizeXY().X + P.X) * 4, 4);
			Colours.Add(C);
		}
	});
	FlushRenderingCommands();
	return Colours;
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
