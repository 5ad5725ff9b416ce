/*
 * Keeps the CPU RHI's process-wide state: the completed-frame counter, the simulated read-back
 * latency and layout, and the logs of draws and validation reports. RHIEndFrame advances the
 * counter, which fences compare with their target frame, while texture read-backs ask here for
 * their row pitch and buffer height. Counters and settings are separate atomics; the two logs
 * share one mutex.
 */
#include "RHI.h"

#include <atomic>
#include <mutex>

ERHIFeatureLevel::Type GMaxRHIFeatureLevel = ERHIFeatureLevel::SM5;

namespace
{
constexpr int32 MaxDrawRecords = 256;

std::atomic<int64> GFramesCompleted{0};
std::atomic<int64> GOverwrittenReadbacks{0};
std::atomic<int32> GLatencyFrames{1};
std::atomic<int32> GRowAlignment{1};
std::atomic<int32> GRowExtra{0};
std::atomic<int32> GHeightAlignment{1};

// A function-local static is built on first use, so code running during static initialisation can
// already log.
std::mutex& RecordsMutex()
{
	static std::mutex Mutex;
	return Mutex;
}
TArray<FRHIDrawRecord>& DrawRecords()
{
	static TArray<FRHIDrawRecord> Records;
	return Records;
}
TArray<FString>& Reports()
{
	static TArray<FString> List;
	return List;
}

int32 AlignUp(int32 Value, int32 Alignment) { return Alignment <= 1 ? Value : ((Value + Alignment - 1) / Alignment) * Alignment; }
} // namespace

void RHIEndFrame() { GFramesCompleted.fetch_add(1); }

int64 FRHICPUDevice::GetFrameNumber() { return GFramesCompleted.load(); }

int64 FRHICPUDevice::GetOverwrittenReadbacks() { return GOverwrittenReadbacks.load(); }

void FRHICPUDevice::CountOverwrittenReadback() { GOverwrittenReadbacks.fetch_add(1); }

void FRHICPUDevice::SetReadbackLatencyFrames(int32 Frames) { GLatencyFrames.store(FMath::Max(Frames, 0)); }
int32 FRHICPUDevice::GetReadbackLatencyFrames() { return GLatencyFrames.load(); }

void FRHICPUDevice::SetReadbackLayout(int32 AlignmentPixels, int32 ExtraPixels, int32 HeightAlignment)
{
	GRowAlignment.store(FMath::Max(AlignmentPixels, 1));
	GRowExtra.store(FMath::Max(ExtraPixels, 0));
	GHeightAlignment.store(FMath::Max(HeightAlignment, 1));
}
// The extra texels are added before rounding: width 100, extra 3 and alignment 64 give (103 + 63)
// / 64 = 2, so 128 texels.
int32 FRHICPUDevice::GetReadbackRowPitch(int32 Width) { return AlignUp(Width + GRowExtra.load(), GRowAlignment.load()); }
int32 FRHICPUDevice::GetReadbackBufferHeight(int32 Height) { return AlignUp(Height, GHeightAlignment.load()); }

// The copy is made under the lock, so callers can walk it while other threads add draws.
TArray<FRHIDrawRecord> FRHICPUDevice::GetDrawRecords()
{
	std::lock_guard<std::mutex> Lock(RecordsMutex());
	return DrawRecords();
}
void FRHICPUDevice::ClearDrawRecords()
{
	std::lock_guard<std::mutex> Lock(RecordsMutex());
	DrawRecords().Empty();
}
TArray<FString> FRHICPUDevice::GetValidationReports()
{
	std::lock_guard<std::mutex> Lock(RecordsMutex());
	return Reports();
}
void FRHICPUDevice::ClearValidationReports()
{
	std::lock_guard<std::mutex> Lock(RecordsMutex());
	Reports().Empty();
}
void FRHICPUDevice::AddDrawRecord(FRHIDrawRecord&& Record)
{
	std::lock_guard<std::mutex> Lock(RecordsMutex());
	TArray<FRHIDrawRecord>& Records = DrawRecords();
	// When the log is full the oldest record goes, so the 257th draw drops the first.
	if (Records.Num() >= MaxDrawRecords) Records.RemoveAt(0);
	Records.Add(MoveTemp(Record));
}
void FRHICPUDevice::AddValidationReport(const FString& Report)
{
	std::lock_guard<std::mutex> Lock(RecordsMutex());
	Reports().Add(Report);
}

// Frame and overwritten counts are kept, so targets already stored in fences stay meaningful. The
// mutex is not held here, because each clear call locks it and it is not recursive.
void FRHICPUDevice::ResetSimulation()
{
	SetReadbackLatencyFrames(1);
	SetReadbackLayout(1, 0, 1);
	ClearDrawRecords();
	ClearValidationReports();
}

FRHICommandListImmediate& FRHICommandListExecutor::GetImmediateCommandList()
{
	static FRHICommandListImmediate CommandList;
	return CommandList;
}
