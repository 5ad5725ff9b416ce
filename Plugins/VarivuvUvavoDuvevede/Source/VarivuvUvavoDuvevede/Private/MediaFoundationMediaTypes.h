// The media types, encoding parameters and sink-writer attributes that the MP4 writer gives Media Foundation.
// Each Make function releases what the pointer held, makes a new object into it and sets its attributes; false
// on the first call that fails (the object made so far stays in the pointer for its owner to release).
#pragma once

#include "CoreMinimal.h"
#include "RuntimeEncoderSettings.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <mfapi.h>
#include <mfidl.h>
#include "Windows/HideWindowsPlatformTypes.h"

// The audio stream is always stereo.
constexpr uint32 MediaFoundationAudioChannels = 2;

// The H.264 profile number of a profile setting; an unknown value gives Main.
uint32 H264ProfileValue(ERuntimeEncoderProfile Profile);

// Throttling off, hardware transforms allowed, converters allowed.
bool MakeSinkWriterAttributes(IMFAttributes*& Attributes);
// AAC, 192 kbit/s, LC level 2, at SampleRate.
bool MakeAudioOutputType(IMFMediaType*& Type, int32 SampleRate);
// 16-bit PCM at SampleRate.
bool MakeAudioInputType(IMFMediaType*& Type, int32 SampleRate);
// H.264 with the settings' bitrate, keyframe spacing and profile, progressive, square pixels.
bool MakeVideoOutputType(IMFMediaType*& Type, const FRuntimeEncoderSettings& Settings, int32 Width, int32 Height, int32 FrameRate);
// I420 (IYUV), progressive, square pixels.
bool MakeVideoInputType(IMFMediaType*& Type, int32 Width, int32 Height, int32 FrameRate);
// The H.264 encoder's rate control, quality, speed, mean bitrate and latency.
bool MakeEncodingParameters(IMFAttributes*& Parameters, const FRuntimeEncoderSettings& Settings);
