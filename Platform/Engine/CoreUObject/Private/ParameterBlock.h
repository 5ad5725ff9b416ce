// A reflected function's parameter block: allocated with every parameter at its default value, and freed again.
#pragma once

#include "UObject/Class.h"

namespace UE::Reflection
{
inline uint8* AllocateParms(UFunction* Function)
{
	if (!Function) return nullptr;
	const int32 Size = FMath::Max<int32>(Function->ParmsSize, 1);
	uint8* Parms = static_cast<uint8*>(::operator new(size_t(Size), std::align_val_t(16)));
	for (FProperty* Param : Function->GetParameters()) Param->InitializeValue_InContainer(Parms);
	return Parms;
}

inline void FreeParms(UFunction* Function, uint8* Parms)
{
	if (!Parms) return;
	for (FProperty* Param : Function->GetParameters()) Param->DestroyValue_InContainer(Parms);
	::operator delete(Parms, std::align_val_t(16));
}
} // namespace UE::Reflection
