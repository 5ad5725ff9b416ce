// FPrimitiveComponentId: the scene's id of a primitive component, unique while the component lives.
#pragma once

#include "CoreMinimal.h"

struct FPrimitiveComponentId
{
	uint32 PrimIDValue = 0;
	FPrimitiveComponentId() = default;
	explicit FPrimitiveComponentId(uint32 InValue) : PrimIDValue(InValue) {}
	bool IsValid() const { return PrimIDValue > 0; }
	bool operator==(FPrimitiveComponentId O) const { return PrimIDValue == O.PrimIDValue; }
	bool operator!=(FPrimitiveComponentId O) const { return PrimIDValue != O.PrimIDValue; }
	friend uint32 GetTypeHash(FPrimitiveComponentId Id) { return Id.PrimIDValue; }
};
