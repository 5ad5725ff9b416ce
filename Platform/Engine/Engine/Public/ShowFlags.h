// FEngineShowFlags: what a view family draws. Each flag is a member bit with a setter (SetBloom(false)) and can
// also be read and set by name (FindIndexByName, GetSingleFlag, SetSingleFlag), as tests and consoles do.
// The flags that change this renderer's picture: PostProcessing (post-process materials, tone curve and
// anti-aliasing at all), ToneCurve, AntiAliasing, TemporalAA, ScreenPercentage, Lighting, DirectionalLights,
// PointLights, SkyLighting, Specular, Diffuse, StaticMeshes, EyeAdaptation (manual exposure when off). The rest
// are kept and reported.
#pragma once

#include "CoreMinimal.h"

enum EShowFlagInitMode
{
	ESFIM_Game,
	ESFIM_Editor,
	ESFIM_All0,
};

struct ENGINE_API FEngineShowFlags
{
#define SHOWFLAG(Name, bGame) uint32 Name : 1; void Set##Name(bool bValue) { Name = bValue ? 1 : 0; }
#include "ShowFlagsValues.inl"
#undef SHOWFLAG

	explicit FEngineShowFlags(EShowFlagInitMode InitMode);

	// The index of a flag by its name (as it is written in C++), or -1.
	static int32 FindIndexByName(const TCHAR* Name);
	static FString FindNameByIndex(uint32 Index);
	static int32 GetNumFlags();
	bool GetSingleFlag(uint32 Index) const;
	void SetSingleFlag(uint32 Index, bool bSet);
	// Sets a flag by name; false when there is no such flag.
	bool SetFromName(const TCHAR* Name, bool bSet);
	// A flag by name; false also for an unknown name.
	bool IsSetByName(const TCHAR* Name) const;

	bool operator==(const FEngineShowFlags& O) const;
};
