// The CPU RHI: globals, its frame counter and the seams through which tests shape its behaviour.
#pragma once

#include "RHICommandList.h"
#include "RHIGPUReadback.h"
#include "RHIStaticStates.h"

RHI_API extern ERHIFeatureLevel::Type GMaxRHIFeatureLevel;
// The description of the display adapter the renderer uses: filled at start-up from the machine's first display
// adapter ("NVIDIA", "AMD" or "Intel" after its PCI vendor), empty on a machine without one. Tests set it to
// pose as another adapter.
RHI_API extern FString GRHIAdapterName;

// Render thread, at the end of each rendered frame: the "GPU" finishes that frame.
RHI_API void RHIEndFrame();

// What one textured-rectangle draw was asked to do.
struct FRHIDrawRecord
{
	FString PassName;
	FString TargetName;
	FString SourceName;
	FString VertexShader;
	FString PixelShader;
	ESamplerFilter Filter = SF_Point;
	FIntPoint TargetSize = FIntPoint(0, 0);
	FIntPoint SourceSize = FIntPoint(0, 0);
	float X = 0, Y = 0, SizeX = 0, SizeY = 0;
	float U = 0, V = 0, SizeU = 0, SizeV = 0;
};

class RHI_API FRHICPUDevice
{
public:
	// RHI frames completed so far.
	static int64 GetFrameNumber();

	// Frames between a read-back's copy and its fence passing (default 1, at least 0).
	static void SetReadbackLatencyFrames(int32 Frames);
	static int32 GetReadbackLatencyFrames();
	// Read-back rows are Align(Width + ExtraPixels, AlignmentPixels) texels apart and the buffer height is
	// Align(Height, HeightAlignment) (defaults 1, 0, 1: packed rows).
	static void SetReadbackLayout(int32 AlignmentPixels, int32 ExtraPixels = 0, int32 HeightAlignment = 1);
	static int32 GetReadbackRowPitch(int32 Width);
	static int32 GetReadbackBufferHeight(int32 Height);

	// The last draws (at most 256 are kept), oldest first.
	static TArray<FRHIDrawRecord> GetDrawRecords();
	static void ClearDrawRecords();
	// Misuse the RHI noticed, for example a texture sampled while it was left in a render-target state.
	static TArray<FString> GetValidationReports();
	static void ClearValidationReports();

	// Read-backs whose copy was replaced by the next one before anyone mapped it: pictures the reader lost.
	static int64 GetOverwrittenReadbacks();
	static void CountOverwrittenReadback();

	// Back to the defaults above, with no records or reports.
	static void ResetSimulation();

	static void AddDrawRecord(FRHIDrawRecord&& Record);
	static void AddValidationReport(const FString& Report);
};
