/*
 * Stores the engine show flags and gives access to them by index or name. The flag list is
 * included several times with a different SHOWFLAG macro, producing the name table, the defaults
 * and the indexed accessors. A flag's index is its position in that list, so reordering the list
 * changes the indices everywhere at once.
 */
#include "ShowFlags.h"

namespace
{
const TCHAR* const FlagNames[] = {
#define SHOWFLAG(Name, bGame) TEXT(#Name),
#include "ShowFlagsValues.inl"
#undef SHOWFLAG
};
}

FEngineShowFlags::FEngineShowFlags(EShowFlagInitMode InitMode)
{
// One assignment per flag: all off, all on for the editor, or the flag's own game default in other
// modes.
#define SHOWFLAG(Name, bGame) Name = InitMode == ESFIM_All0 ? 0 : (InitMode == ESFIM_Editor ? 1 : (bGame));
#include "ShowFlagsValues.inl"
#undef SHOWFLAG
	if (InitMode == ESFIM_Editor)
	{
		// The editor pass above turned everything on, so modes that would replace or distort the
		// normal image are switched off again afterwards.
		Game = 0;
		VisualizeBuffer = VisualizeNanite = VisualizeLumen = VisualizeSubstrate = VisualizeGroom = VisualizeVirtualShadowMap = 0;
		VisualizeCalibrationColor = VisualizeCalibrationGrayscale = VisualizeCalibrationCustom = 0;
		HMDDistortion = StereoRendering = PathTracing = AlphaInvert = Wireframe = 0;
	}
}

int32 FEngineShowFlags::GetNumFlags() { return int32(UE_ARRAY_COUNT(FlagNames)); }

int32 FEngineShowFlags::FindIndexByName(const TCHAR* Name)
{
	if (!Name) return -1;
	for (int32 I = 0; I < GetNumFlags(); ++I)
	{
		if (FString(FlagNames[I]).Equals(Name, ESearchCase::IgnoreCase)) return I;
	}
	return -1;
}

FString FEngineShowFlags::FindNameByIndex(uint32 Index)
{
	// The index is unsigned, so -1 becomes a huge value and yields an empty name.
	return Index < uint32(GetNumFlags()) ? FString(FlagNames[Index]) : FString();
}

bool FEngineShowFlags::GetSingleFlag(uint32 Index) const
{
	uint32 I = 0;
// Expands to a chain of tests that counts up until it meets Index: for 2, the third flag answers.
// An index past the end falls through to false.
#define SHOWFLAG(Name, bGame) if (I++ == Index) return Name != 0;
#include "ShowFlagsValues.inl"
#undef SHOWFLAG
	return false;
}

void FEngineShowFlags::SetSingleFlag(uint32 Index, bool bSet)
{
	uint32 I = 0;
// Returns at the match; an index out of range changes nothing.
#define SHOWFLAG(Name, bGame) if (I++ == Index) { Name = bSet ? 1 : 0; return; }
#include "ShowFlagsValues.inl"
#undef SHOWFLAG
}

bool FEngineShowFlags::SetFromName(const TCHAR* Name, bool bSet)
{
	const int32 Index = FindIndexByName(Name);
	if (Index < 0) return false;
	SetSingleFlag(uint32(Index), bSet);
	return true;
}

bool FEngineShowFlags::IsSetByName(const TCHAR* Name) const
{
	const int32 Index = FindIndexByName(Name);
	// An unknown name reads as false, the same as a flag that is off.
	return Index >= 0 && GetSingleFlag(uint32(Index));
}

bool FEngineShowFlags::operator==(const FEngineShowFlags& O) const
{
	for (int32 I = 0; I < GetNumFlags(); ++I)
	{
		if (GetSingleFlag(I) != O.GetSingleFlag(I)) return false;
	}
	return true;
}
