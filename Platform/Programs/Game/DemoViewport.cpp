/*
 * Gives the world a player who sees through a camera on its pawn, and lays a few flat widgets over
 * the game viewport. The constructor spawns, places and possesses the pawn first, so a run without
 * a viewport still has its player and merely lacks the widgets. The destructor clears the viewport
 * and leaves the actors to the world.
 */
#include "DemoViewport.h"
#include "Camera/CameraComponent.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "Styling/SlateBrush.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Colors/SColorBlock.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/SCanvas.h"

#include <cmath>

namespace
{
// A 32 x 32 badge: a white ring on teal.
FSlateBrush MakeBadge()
{
	constexpr int32 Size = 32;
	TArray<FColor> Pixels;
	Pixels.SetNumUninitialized(Size * Size);
	for (int32 Y = 0; Y < Size; ++Y)
	{
		for (int32 X = 0; X < Size; ++X)
		{
			// The half pixel measures from pixel centres, which keeps the ring symmetric: pixel
			// (27, 16) lies about 11.5 from the middle and is white.
			const double R = std::hypot(X + 0.5 - Size / 2.0, Y + 0.5 - Size / 2.0);
			Pixels[Y * Size + X] = R > 9 && R < 13 ? FColor(255, 255, 255, 255) : FColor(20, 140, 150, 255);
		}
	}
	return FSlateBrush(FIntPoint(Size, Size), MoveTemp(Pixels));
}
} // namespace

FDemoViewport::FDemoViewport(UWorld* World)
{
	FActorSpawnParameters Params;
	Params.Name = FName(TEXT("PlayerController"));
	APlayerController* Controller = World->SpawnActor<APlayerController>(Params);
	const FVector Location(-700, 0, 180);
	const FVector Direction = (FVector(0, 0, 50) - Location).GetSafeNormal();
	Params.Name = FName(TEXT("PlayerPawn"));
	APawn* Pawn = World->SpawnActor<APawn>(Params);
	UCameraComponent* Camera = NewObject<UCameraComponent>(Pawn, UCameraComponent::StaticClass(), FName(TEXT("PlayerPawnCamera")));
	// As the root, the camera follows when the pawn is placed below.
	Pawn->SetRootComponent(Camera);
	Camera->RegisterComponent();
	// Yaw can stay 0 because the player and the target share Y 0; the pitch comes to about -10.5
	// degrees. A location off that axis would need a yaw too.
	Pawn->SetActorLocationAndRotation(Location, FRotator(std::asin(Direction.Z) * 180.0 / UE_PI, 0, 0));
	Controller->Possess(Pawn);

	if (!GEngine || !GEngine->GameViewport) return;
	// Laid out for the game window's default 1280 x 720; a smaller window shows its top-left part.
	TSharedRef<SCanvas> Hud = MakeShared<SCanvas>();
	Hud->AddSlot(MakeShared<SColorBlock>(FLinearColor(0.02f, 0.02f, 0.05f, 0.6f)), FVector2D(0, 0), FVector2D(1280, 48));
	Hud->AddSlot(MakeShared<SColorBlock>(FLinearColor(0.9f, 0.05f, 0.05f, 1.f)), FVector2D(1236, 14), FVector2D(20, 20));
	Hud->AddSlot(MakeShared<SImage>(MakeBadge()), FVector2D(24, 656), FVector2D(40, 40));
	GEngine->GameViewport->AddViewportWidgetContent(Hud);
}

FDemoViewport::~FDemoViewport()
{
	if (GEngine && GEngine->GameViewport) GEngine->GameViewport->RemoveAllViewportWidgets();
}
