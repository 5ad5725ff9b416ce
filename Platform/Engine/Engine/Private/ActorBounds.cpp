/*
 * Grows an initially empty box around the bounds of an actor's registered primitive components,
 * taking those without collision only on request; with none, the box stays empty.
 */
#include "Components/PrimitiveComponent.h"
#include "GameFramework/Actor.h"

FBox AActor::GetComponentsBoundingBox(bool bNonColliding, bool bIncludeFromChildActors) const
{
	FBox Box(ForceInit);
	for (UActorComponent* Component : OwnedComponents)
	{
		const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
		if (!Primitive || !Primitive->IsRegistered()) continue;
		if (!bNonColliding && !Primitive->IsCollisionEnabled()) continue;
		const FBox Bounds = Primitive->Bounds.GetBox();
		Box += Bounds.Min;
		Box += Bounds.Max;
	}
	return Box;
}
