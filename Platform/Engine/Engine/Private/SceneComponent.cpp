/*
 * Maintains a tree of components and the world transform of each. The parent link is set before
 * registration, and registering adds the component to its parent's child list and computes its
 * world transform. Position, rotation and scale are stored relative to the parent; world setters
 * convert to relative values first. Changes then go through UpdateComponentToWorld, which
 * refreshes the component and its subtree from the top down.
 */
#include "Components/SceneComponent.h"

USceneComponent::USceneComponent()
	: RelativeLocation(FVector::ZeroVector()), RelativeRotation(FRotator::ZeroRotator()), RelativeScale3D(FVector::OneVector())
{
}

void USceneComponent::SetupAttachment(USceneComponent* InParent, FName InSocketName)
{
	// Attaching below itself or its own descendant would make a loop.
	if (InParent == this || (InParent && InParent->IsAttachedTo(this))) return;
	// The parent's child list is updated only on registering and unregistering, so changing the
	// link in between would leave the old parent listing this component.
	if (IsRegistered()) return;
	AttachParent = InParent;
	AttachSocketName = InSocketName;
}

USceneComponent* USceneComponent::GetChildComponent(int32 ChildIndex) const
{
	return AttachChildren.IsValidIndex(ChildIndex) ? AttachChildren[ChildIndex].Get() : nullptr;
}

void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const
{
	Children.Reset();
	for (USceneComponent* Child : AttachChildren)
	{
		if (!Child) continue;
		Children.Add(Child);
		if (bIncludeAllDescendants)
		{
			// The recursive call resets its output array, so it needs its own; passing Children
			// would erase what was gathered. The result lists each child directly before its
			// descendants.
			TArray<USceneComponent*> Below;
			Child->GetChildrenComponents(true, Below);
			for (USceneComponent* Descendant : Below) Children.Add(Descendant);
		}
	}
}

void USceneComponent::GetParentComponents(TArray<USceneComponent*>& Parents) const
{
	Parents.Reset();
	// The nearest parent comes first and the root last.
	for (USceneComponent* Parent = AttachParent; Parent; Parent = Parent->GetAttachParent()) Parents.Add(Parent);
}

// A component does not count as attached to itself, which is why SetupAttachment tests that case
// separately.
bool USceneComponent::IsAttachedTo(const USceneComponent* TestComp) const
{
	if (!TestComp) return false;
	for (const USceneComponent* Parent = AttachParent; Parent; Parent = Parent->GetAttachParent())
	{
		if (Parent == TestComp) return true;
	}
	return false;
}

void USceneComponent::OnRegister()
{
	Super::OnRegister();
	if (USceneComponent* Parent = AttachParent)
	{
		// The parent's world transform must exist before this one is composed with it.
		if (!Parent->IsRegistered()) Parent->RegisterComponentWithWorld(GetWorld());
		// AddUnique keeps a repeated registration from listing the child twice, which would update
		// it twice.
		Parent->AttachChildren.AddUnique(this);
	}
	UpdateComponentToWorld();
}

void USceneComponent::OnUnregister()
{
	// AttachParent itself is kept, so registering again restores the link.
	if (AttachParent) AttachParent->AttachChildren.Remove(this);
	Super::OnUnregister();
}

FTransform USceneComponent::ParentWorldTransform() const
{
	return AttachParent ? AttachParent->GetComponentTransform() : FTransform::Identity();
}

void USceneComponent::UpdateComponentToWorld()
{
	// The relative transform applies first, then the parent's. With no rotation or scaling, a
	// relative X of 10 under a parent at X 100 gives 110.
	ComponentToWorld = GetRelativeTransform() * ParentWorldTransform();
	UpdateBounds();
	// Called after the transform and bounds are set, so overrides see current values. Children
	// come last because they compose with this result.
	OnUpdateTransform();
	for (USceneComponent* Child : AttachChildren)
	{
		if (Child) Child->UpdateComponentToWorld();
	}
}

void USceneComponent::SetRelativeLocation(FVector NewLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	SetRelativeLocationAndRotation(NewLocation, RelativeRotation, bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetRelativeRotation(FRotator NewRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	SetRelativeLocationAndRotation(RelativeLocation, NewRotation, bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetRelativeLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool, FHitResult* OutSweepHitResult, ETeleportType)
{
	if (OutSweepHitResult) OutSweepHitResult->Reset();
	RelativeLocation = NewLocation;
	RelativeRotation = NewRotation;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeScale3D(FVector NewScale3D)
{
	RelativeScale3D = NewScale3D;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	// Scale is stored directly rather than through its setter, so the call below updates the
	// subtree once for the whole transform.
	RelativeScale3D = NewTransform.GetScale3D();
	SetRelativeLocationAndRotation(NewTransform.GetLocation(), NewTransform.Rotator(), bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	// Stored values are relative to the parent: with an unrotated, unscaled parent at X 100, a
	// world X of 110 is stored as 10. Without a parent, world and relative are the same.
	SetRelativeTransform(AttachParent ? NewTransform.GetRelativeTransform(ParentWorldTransform()) : NewTransform, bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldLocation(FVector NewLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	// Starting from the current world transform preserves rotation and scale. It must be up to
	// date, as it is not recomputed here.
	FTransform World = ComponentToWorld;
	World.SetLocation(NewLocation);
	SetWorldTransform(World, bSweep, OutSweepHitResult, Teleport);
}

void USceneComponent::SetWorldRotation(FRotator NewRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	FTransform World = ComponentToWorld;
	World.SetRotation(NewRotation.Quaternion());
	SetWorldTransform(World, bSweep, OutSweepHitResult, Teleport);
}

FBoxSphereBounds USceneComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// The base component has no extent, so its bounds are a point at its location.
	return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector::ZeroVector(), 0);
}

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
	if (bVisible != bNewVisibility)
	{
		bVisible = bNewVisibility;
		OnVisibilityChanged();
	}
	// Runs even when this component did not change, since a child may still have a different
	// setting. The callback fires only for components whose value changed.
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			if (Child) Child->SetVisibility(bNewVisibility, true);
		}
	}
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
	if (bHiddenInGame != bNewHidden)
	{
		bHiddenInGame = bNewHidden;
		OnHiddenInGameChanged();
	}
	// Children are visited regardless of whether the flag changed here, as with visibility.
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			if (Child) Child->SetHiddenInGame(bNewHidden, true);
		}
	}
}
