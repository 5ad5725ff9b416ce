// The stand-in's test hooks: the record of the last sink writer made, and the failures tests inject.
#include "ComRelease.h"
#include "InjectedFailures.h"
#include "MFStartupState.h"
#include "MFSinkWriterTestHooks.h"
#include "SinkWriterConfiguration.h"
#include "mfapi.h"

#include <atomic>

namespace
{
// Mutex guards all the other fields. A negative FailAfter switches the injected failure off, and a
// FailMajorType of GUID_NULL matches every stream.
struct FRecord
{
	std::mutex Mutex;
	std::shared_ptr<const FSinkWriterConfiguration> Last;
	GUID FailMajorType = GUID_NULL;
	int32 FailAfter = -1;
	int32 Accepted = 0;
};

FRecord& Record()
{
	static FRecord State;
	return State;
}

// Returns a shared reference, so the record's mutex is already free when the caller locks the
// configuration's own, and the configuration stays alive even if another writer is recorded
// meanwhile.
std::shared_ptr<const FSinkWriterConfiguration> LastConfiguration()
{
	FRecord& State = Record();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	return State.Last;
}

std::atomic<bool> GTransformEnumFails{false};
std::atomic<bool> GStartupFails{false};

// The caller owns the copy, and changing it leaves the recorded store alone. A null source gives
// null.
IMFAttributes* CopyOf(IMFAttributes* Source)
{
	IMFAttributes* Copy = nullptr;
	if (Source && SUCCEEDED(MFCreateAttributes(&Copy, 0))) Source->CopyAllItems(Copy);
	return Copy;
}

IMFMediaType* CopyOf(IMFMediaType* Source)
{
	IMFMediaType* Copy = nullptr;
	if (Source && SUCCEEDED(MFCreateMediaType(&Copy))) Source->CopyAllItems(Copy);
	return Copy;
}
} // namespace

FSinkWriterConfiguration::~FSinkWriterConfiguration()
{
	SafeRelease(Attributes);
	for (FStream& Stream : Streams)
	{
		SafeRelease(Stream.Target);
		SafeRelease(Stream.Input);
		SafeRelease(Stream.Parameters);
	}
}

void RecordSinkWriterConfiguration(std::shared_ptr<const FSinkWriterConfiguration> Configuration)
{
	// Declared before the lock, so it is destroyed after the mutex is released. Dropping the last
	// reference runs the configuration's destructor and its COM releases, which should not happen
	// under the lock.
	std::shared_ptr<const FSinkWriterConfiguration> Previous;
	FRecord& State = Record();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	Previous = std::move(State.Last);
	State.Last = std::move(Configuration);
}

bool SinkWriterInjectsFailure(REFGUID MajorType)
{
	FRecord& State = Record();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	if (State.FailAfter < 0) return false;
	if (State.FailMajorType != GUID_NULL && State.FailMajorType != MajorType) return false;
	// With FailAfter at 2, the first two matching samples raise Accepted to 2 and pass; the third
	// and all later ones fail, since Accepted no longer changes. Samples of another major type
	// pass uncounted.
	if (State.Accepted >= State.FailAfter) return true;
	++State.Accepted;
	return false;
}

bool TransformEnumInjectsFailure() { return GTransformEnumFails.load(); }
bool StartupInjectsFailure() { return GStartupFails.load(); }

int32 FMediaFoundationTestHooks::GetStartupBalance() { return MediaFoundationStartupBalance(); }
void FMediaFoundationTestHooks::SetStartupFails(bool bFails) { GStartupFails.store(bFails); }
int32 FMediaFoundationTestHooks::GetLiveObjects() { return GetLiveComObjectCount(); }

// Restarts the count. An AcceptedSamples of 0 fails the first matching sample, and a negative
// value turns the failure off.
void FMFSinkWriterTestHooks::FailWriteSampleAfter(REFGUID MajorType, int32 AcceptedSamples)
{
	FRecord& State = Record();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.FailMajorType = MajorType;
	State.FailAfter = AcceptedSamples;
	State.Accepted = 0;
}

void FMFSinkWriterTestHooks::SetTransformEnumFails(bool bFails) { GTransformEnumFails.store(bFails); }

HRESULT FMFSinkWriterTestHooks::GetLastWriterAttributes(IMFAttributes** Attributes)
{
	if (!Attributes) return E_POINTER;
	*Attributes = nullptr;
	const std::shared_ptr<const FSinkWriterConfiguration> Last = LastConfiguration();
	if (!Last) return MF_E_NOT_INITIALIZED;
	std::lock_guard<std::mutex> Lock(Last->Mutex);
	if (Last->Attributes) *Attributes = CopyOf(Last->Attributes);
	else MFCreateAttributes(Attributes, 0);
	return *Attributes ? S_OK : MF_E_NOT_INITIALIZED;
}

// Each output is optional. Input and Parameters come back null while SetInputMediaType has not
// supplied them.
HRESULT FMFSinkWriterTestHooks::GetLastStreamTypes(DWORD StreamIndex, IMFMediaType** Target, IMFMediaType** Input, IMFAttributes** Parameters)
{
	const std::shared_ptr<const FSinkWriterConfiguration> Last = LastConfiguration();
	if (!Last) return MF_E_INVALIDSTREAMNUMBER;
	std::lock_guard<std::mutex> Lock(Last->Mutex);
	if (StreamIndex >= Last->Streams.size()) return MF_E_INVALIDSTREAMNUMBER;
	const FSinkWriterConfiguration::FStream& Stream = Last->Streams[StreamIndex];
	if (Target) *Target = CopyOf(Stream.Target);
	if (Input) *Input = CopyOf(Stream.Input);
	if (Parameters) *Parameters = CopyOf(Stream.Parameters);
	return S_OK;
}

// The text is filled in when BeginWriting opens the encoders, so it is empty before that, as it is
// for an unknown stream.
std::string FMFSinkWriterTestHooks::GetLastEncoderSettings(DWORD StreamIndex)
{
	const std::shared_ptr<const FSinkWriterConfiguration> Last = LastConfiguration();
	if (!Last) return std::string();
	std::lock_guard<std::mutex> Lock(Last->Mutex);
	return StreamIndex < Last->Streams.size() ? Last->Streams[StreamIndex].EncoderSettings : std::string();
}

void FMFSinkWriterTestHooks::Reset()
{
	// Outlives the inner block, so the old configuration is destroyed outside the lock.
	// FailMajorType can keep its value because a negative FailAfter is tested first.
	std::shared_ptr<const FSinkWriterConfiguration> Previous;
	{
		FRecord& State = Record();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		Previous = std::move(State.Last);
		State.FailAfter = -1;
		State.Accepted = 0;
	}
	GTransformEnumFails.store(false);
}
