// AStaticMeshActor: an actor made of one static mesh component, "StaticMeshComponent", its root.
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "StaticMeshActor.generated.h"

class UStaticMeshComponent;

UCLASS(BlueprintType, Blueprintable)
class ENGINE_API AStaticMeshActor : public AActor
{
	GENERATED_BODY()

public:
	explicit AStaticMeshActor(const FObjectInitializer& ObjectInitializer);
	UStaticMeshComponent* GetStaticMeshComponent() const { return StaticMeshComponent; }

private:
	UPROPERTY()
	TObjectPtr<UStaticMeshComponent> StaticMeshComponent;
};
