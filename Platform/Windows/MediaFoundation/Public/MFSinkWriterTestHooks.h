// Test seams of the Media Foundation stand-in: its start-up count, the sink writer's record of what it was given,
// and failures injected into the sink writer, the transform enumeration and MFStartup.
#pragma once

#include "mfobjects.h"

#include <string>

struct FMFSinkWriterTestHooks
{
	// Makes WriteSample fail with E_FAIL on the streams of this major type (GUID_NULL: any) once that many of
	// their samples have been accepted, counted from this call across all writers. A negative count turns it off.
	static void FailWriteSampleAfter(REFGUID MajorType, int32 AcceptedSamples);
	// Makes MFTEnumEx fail with E_FAIL while set.
	static void SetTransformEnumFails(bool bFails);
	// Copies of what the last sink writer made was given: its attributes, and for each stream the target type,
	// the input type and the encoding parameters (null when none were given). The caller releases them.
	static HRESULT GetLastWriterAttributes(IMFAttributes** Attributes);
	static HRESULT GetLastStreamTypes(DWORD StreamIndex, IMFMediaType** Target, IMFMediaType** Input, IMFAttributes** Parameters);
	// How the last writer configured the stream's FFmpeg encoder, as "key=value" pairs separated by spaces
	// ("encoder=libx264 profile=high preset=medium crf=18.20 ..."). Empty before BeginWriting.
	static std::string GetLastEncoderSettings(DWORD StreamIndex);
	// Forgets the last writer's record and turns injected failures off.
	static void Reset();
};

struct FMediaFoundationTestHooks
{
	// Start-ups minus shut-downs so far.
	static int32 GetStartupBalance();
	// Makes the next MFStartup calls fail with E_FAIL (counting nothing) while set.
	static void SetStartupFails(bool bFails);
	// Live stand-in COM objects (media types, samples, ...).
	static int32 GetLiveObjects();
};
