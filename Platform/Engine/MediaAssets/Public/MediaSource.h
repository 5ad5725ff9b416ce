// UMediaSource: what a media player opens: a URL that names the media and its scheme, a validity check, and
// media options that a player may read. Concrete sources derive from it.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "MediaSource.generated.h"

UCLASS(Abstract, EditInlineNew, BlueprintType)
class MEDIAASSETS_API UMediaSource : public UObject
{
	GENERATED_BODY()

public:
	// The media URL that a player opens; empty when the source names nothing.
	virtual FString GetUrl() const { return FString(); }
	// Whether the source is usable; a player opens only a valid source.
	virtual bool Validate() const { return false; }

	// The player that the source prefers; none lets the engine choose by the URL's scheme.
	virtual FName GetDesiredPlayerName() const { return NAME_None; }

	// Media options that a player may read by key. The base source sets none: every read gives the caller's
	// default.
	virtual bool GetMediaOption(const FName& Key, bool DefaultValue) const { return DefaultValue; }
	virtual double GetMediaOption(const FName& Key, double DefaultValue) const { return DefaultValue; }
	virtual int64 GetMediaOption(const FName& Key, int64 DefaultValue) const { return DefaultValue; }
	virtual FString GetMediaOption(const FName& Key, const FString& DefaultValue) const { return DefaultValue; }
	virtual bool HasMediaOption(const FName& Key) const { return false; }
};
