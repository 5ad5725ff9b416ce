// A diagnostic listing of the H.264 encoder transforms that Media Foundation offers, and the names of media
// subtypes. The probe changes no state and keeps nothing.
#pragma once

#include "CoreMinimal.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <mfapi.h>
#include <mftransform.h>
#include "Windows/HideWindowsPlatformTypes.h"

// Lists the H.264 encoders and releases them again. Game thread (the encoder factory) or encoder thread.
void ProbeH264Encoders();

// The encoders whose output matches the filter. The caller releases each activation object and frees the
// array with CoTaskMemFree. False only when the enumeration fails.
bool ListH264Encoders(const MFT_REGISTER_TYPE_INFO& OutputFilter, IMFActivate**& OutActivates, uint32& OutCount);

// The name of a media subtype, or an empty string when it is not in the table.
FString GetMediaTypeName(const GUID& Guid);
