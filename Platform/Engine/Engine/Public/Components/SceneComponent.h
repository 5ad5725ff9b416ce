// USceneComponent: a component with a transform, attached below a parent. Its world transform is its relative
// transform composed with its parent's world transform, kept up to date down the chain whenever a transform
// changes. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Components/ActorComponent.h"
#include "Engine/EngineTypes.h"
#include "SceneComponent.generated.h"

UCLASS(BlueprintType)
class ENGINE_API USceneComponent : public UActorComponent
{
	GENERATED_BODY()

public:
	USceneComponent();

	// Sets the parent to attach to when the component is registered. Meant for constructors (and anything else
	// before registration); calling it again before then replaces the parent.
	void SetupAttachment(USceneComponent* InParent, FName InSocketName = NAME_None);
	USceneComponent* GetAttachParent() const { return AttachParent; }
	FName GetAttachSocketName() const { return AttachSocketName; }
	// The components attached to this one, in the order in which they were attached (at registration).
	const TArray<TObjectPtr<USceneComponent>>& GetAttachChildren() const { return AttachChildren; }
	int32 GetNumChildrenComponents() const { return AttachChildren.Num(); }
	USceneComponent* GetChildComponent(int32 ChildIndex) const;
	void GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const;
	void GetParentComponents(TArray<USceneComponent*>& Parents) const;
	bool IsAttachedTo(const USceneComponent* TestComp) const;

	// Relative transform: to the parent, or to the world for a component without a parent. Nothing collides
	// in the stand-in, so a sweep never stops a move and the hit result reports no hit.
	void SetRelativeLocation(FVector NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetRelativeRotation(FRotator NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetRelativeLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetRelativeScale3D(FVector NewScale3D);
	void SetRelativeTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	FVector GetRelativeLocation() const { return RelativeLocation; }
	FRotator GetRelativeRotation() const { return RelativeRotation; }
	FVector GetRelativeScale3D() const { return RelativeScale3D; }
	FTransform GetRelativeTransform() const { return FTransform(RelativeRotation, RelativeLocation, RelativeScale3D); }

	// World transform.
	const FTransform& GetComponentTransform() const { return ComponentToWorld; }
	FVector GetComponentLocation() const { return ComponentToWorld.GetLocation(); }
	FRotator GetComponentRotation() const { return ComponentToWorld.Rotator(); }
	FQuat GetComponentQuat() const { return ComponentToWorld.GetRotation(); }
	FVector GetComponentScale() const { return ComponentToWorld.GetScale3D(); }
	FVector GetForwardVector() const { return ComponentToWorld.GetRotation().RotateVector(FVector::ForwardVector()); }
	FVector GetRightVector() const { return ComponentToWorld.GetRotation().RotateVector(FVector::RightVector()); }
	FVector GetUpVector() const { return ComponentToWorld.GetRotation().RotateVector(FVector::UpVector()); }
	// Scene components have no sockets of their own: every socket is the component itself.
	FTransform GetSocketTransform(FName InSocketName) const { return ComponentToWorld; }
	void SetWorldLocation(FVector NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetWorldRotation(FRotator NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetWorldTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);

	// Recomputes the world transform of this component and of everything attached below it.
	void UpdateComponentToWorld();

	// Visibility: a component draws when it is visible and, in a game world, not hidden in game.
	// SetVisibility with bPropagateToChildren also sets every component attached below it.
	void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
	void ToggleVisibility(bool bPropagateToChildren = false) { SetVisibility(!bVisible, bPropagateToChildren); }
	void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
	bool IsVisible() const { return bVisible; }
	bool GetVisibleFlag() const { return bVisible; }
	bool bHiddenInGame = false;

	// World-space bounds, recomputed with the transform (a point at the component's location for a component
	// with nothing to draw).
	FBoxSphereBounds Bounds;
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const;
	void UpdateBounds() { Bounds = CalcBounds(ComponentToWorld); }

protected:
	void OnRegister() override;
	void OnUnregister() override;

	// After the world transform changed (the render state follows it).
	virtual void OnUpdateTransform() {}
	virtual void OnVisibilityChanged() { MarkRenderStateDirty(); }
	virtual void OnHiddenInGameChanged() { MarkRenderStateDirty(); }

	bool bVisible = true;

private:
	FTransform ParentWorldTransform() const;

	UPROPERTY()
	TObjectPtr<USceneComponent> AttachParent;

	UPROPERTY()
	FName AttachSocketName;

	UPROPERTY()
	TArray<TObjectPtr<USceneComponent>> AttachChildren;

	UPROPERTY(EditAnywhere, BlueprintReadOnly)
	FVector RelativeLocation;

	UPROPERTY(EditAnywhere, BlueprintReadOnly)
	FRotator RelativeRotation;

	UPROPERTY(EditAnywhere, BlueprintReadOnly)
	FVector RelativeScale3D;

	FTransform ComponentToWorld;
};
