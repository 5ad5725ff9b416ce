// The platform objects of the stand-in: start-up counting, attribute stores, media types, memory buffers and
// samples, all in memory.
#include "InjectedFailures.h"
#include "MFAttributesImpl.h"
#include "MFStartupState.h"
#include "mfapi.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
// Counts successful MFStartup calls minus MFShutdown calls. MFCreateSinkWriterFromURL refuses to
// make a writer unless it is above zero. It is atomic so that calls from several threads lose no
// count.
std::atomic<int32> GStartupBalance{0};

class FMFAttributes final : public TMFAttributesImpl<TComObject<IMFAttributes>>
{
};

class FMFMediaType final : public TMFAttributesImpl<TComObject<IMFMediaType>>
{
public:
	HRESULT STDMETHODCALLTYPE GetMajorType(GUID* MajorType) override { return GetGUID(MF_MT_MAJOR_TYPE, MajorType); }
	HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* Compressed) override
	{
		if (!Compressed) return E_POINTER;
		GUID Subtype;
		if (FAILED(GetGUID(MF_MT_SUBTYPE, &Subtype))) return MF_E_ATTRIBUTENOTFOUND;
		// Only the subtypes listed here count as raw; anything else is reported as compressed. A
		// new uncompressed format has to be added here, or callers will take it for an encoded
		// one.
		const bool bRaw = Subtype == MFVideoFormat_IYUV || Subtype == MFVideoFormat_I420 || Subtype == MFVideoFormat_NV12 ||
			Subtype == MFVideoFormat_YUY2 || Subtype == MFVideoFormat_RGB32 || Subtype == MFVideoFormat_ARGB32 ||
			Subtype == MFAudioFormat_PCM || Subtype == MFAudioFormat_Float;
		*Compressed = bRaw ? FALSE : TRUE;
		return S_OK;
	}
};

class FMFMemoryBuffer final : public TComObject<IMFMediaBuffer>
{
public:
	// The alignment is raised to at least that of std::max_align_t, so a request for 1 byte still
	// gives storage fit for any ordinary type.
	FMFMemoryBuffer(DWORD InMaxLength, size_t InAlignment)
		: MaxLength(InMaxLength), Alignment(InAlignment < alignof(std::max_align_t) ? alignof(std::max_align_t) : InAlignment)
	{
		// A length of zero still allocates one byte, so a null Data means only that the allocation
		// failed. The nothrow form yields null instead of an exception, and the creating function
		// turns that into an error through IsValid.
		Data = static_cast<BYTE*>(::operator new(MaxLength ? MaxLength : 1, std::align_val_t(Alignment), std::nothrow));
	}
	// The alignment must be the one passed to operator new, which is why it is kept as a member.
	~FMFMemoryBuffer() override { ::operator delete(Data, std::align_val_t(Alignment)); }
	bool IsValid() const { return Data != nullptr; }

	// Hands out the storage itself, not a copy. Locks may nest: each returns the same pointer and
	// needs its own Unlock.
	HRESULT STDMETHODCALLTYPE Lock(BYTE** Buffer, DWORD* OutMaxLength, DWORD* OutCurrentLength) override
	{
		if (!Buffer) return E_POINTER;
		*Buffer = Data;
		if (OutMaxLength) *OutMaxLength = MaxLength;
		if (OutCurrentLength) *OutCurrentLength = CurrentLength;
		++LockCount;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE Unlock() override
	{
		// Refusing an Unlock without a matching Lock keeps the count from going negative.
		if (LockCount == 0) return MF_E_INVALIDREQUEST;
		--LockCount;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetCurrentLength(DWORD* Length) override
	{
		if (!Length) return E_POINTER;
		*Length = CurrentLength;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE SetCurrentLength(DWORD Length) override
	{
		// The length is whatever the caller declares; writing through the locked pointer does not
		// change it. A sample's total length and its joined copy rely on this value, so it must be
		// set after filling the buffer and may not exceed the capacity.
		if (Length > MaxLength) return E_INVALIDARG;
		CurrentLength = Length;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* Length) override
	{
		if (!Length) return E_POINTER;
		*Length = MaxLength;
		return S_OK;
	}

private:
	BYTE* Data = nullptr;
	DWORD MaxLength;
	DWORD CurrentLength = 0;
	size_t Alignment;
	int32 LockCount = 0;
};

class FMFSample final : public TMFAttributesImpl<TComObject<IMFSample>>
{
public:
	// Gives back the references that AddBuffer took.
	~FMFSample() override { RemoveAllBuffers(); }
	HRESULT STDMETHODCALLTYPE GetSampleFlags(DWORD* Flags) override
	{
		if (!Flags) return E_POINTER;
		*Flags = SampleFlags;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE SetSampleFlags(DWORD Flags) override
	{
		SampleFlags = Flags;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetSampleTime(LONGLONG* Time) override
	{
		if (!Time) return E_POINTER;
		// A time that was never set is an error rather than 0, because 0 is a valid time. The sink
		// writer's WriteSample uses this to refuse samples without a time.
		if (!bHasTime) return MF_E_ATTRIBUTENOTFOUND;
		*Time = SampleTime;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE SetSampleTime(LONGLONG Time) override
	{
		SampleTime = Time;
		bHasTime = true;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetSampleDuration(LONGLONG* Duration) override
	{
		if (!Duration) return E_POINTER;
		if (!bHasDuration) return MF_E_ATTRIBUTENOTFOUND;
		*Duration = SampleDuration;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE SetSampleDuration(LONGLONG Duration) override
	{
		SampleDuration = Duration;
		bHasDuration = true;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetBufferCount(DWORD* Count) override
	{
		if (!Count) return E_POINTER;
		*Count = DWORD(Buffers.size());
		return S_OK;
	}
	// The caller receives a reference of its own and must release it; the sample keeps the one it
	// holds.
	HRESULT STDMETHODCALLTYPE GetBufferByIndex(DWORD Index, IMFMediaBuffer** Buffer) override
	{
		if (!Buffer) return E_POINTER;
		if (Index >= Buffers.size()) return E_INVALIDARG;
		*Buffer = Buffers[Index];
		(*Buffer)->AddRef();
		return S_OK;
	}
	// A single buffer is returned as it is, so writes through it change the sample. Otherwise the
	// parts are copied in order into a new buffer: parts of 300 and 200 bytes give 500, the second
	// starting at offset 300. The sample's own list stays unchanged, and a sample without buffers
	// gives an empty buffer.
	HRESULT STDMETHODCALLTYPE ConvertToContiguousBuffer(IMFMediaBuffer** Buffer) override
	{
		if (!Buffer) return E_POINTER;
		if (Buffers.size() == 1) return GetBufferByIndex(0, Buffer);
		DWORD Total = 0;
		GetTotalLength(&Total);
		IMFMediaBuffer* Joined = nullptr;
		const HRESULT Hr = MFCreateMemoryBuffer(Total, &Joined);
		if (FAILED(Hr)) return Hr;
		BYTE* Dest = nullptr;
		Joined->Lock(&Dest, nullptr, nullptr);
		for (IMFMediaBuffer* Part : Buffers)
		{
			BYTE* Source = nullptr;
			DWORD Length = 0;
			Part->Lock(&Source, nullptr, &Length);
			std::memcpy(Dest, Source, Length);
			Dest += Length;
			Part->Unlock();
		}
		Joined->Unlock();
		// A new buffer starts with a current length of 0, so without this call readers would find
		// the joined data empty.
		Joined->SetCurrentLength(Total);
		*Buffer = Joined;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE AddBuffer(IMFMediaBuffer* Buffer) override
	{
		if (!Buffer) return E_POINTER;
		Buffer->AddRef();
		// The same buffer may be added twice; each entry holds its own reference and is released
		// separately.
		Buffers.push_back(Buffer);
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE RemoveAllBuffers() override
	{
		for (IMFMediaBuffer* Buffer : Buffers) Buffer->Release();
		Buffers.clear();
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE GetTotalLength(DWORD* TotalLength) override
	{
		if (!TotalLength) return E_POINTER;
		DWORD Total = 0;
		for (IMFMediaBuffer* Buffer : Buffers)
		{
			DWORD Length = 0;
			Buffer->GetCurrentLength(&Length);
			Total += Length;
		}
		*TotalLength = Total;
		return S_OK;
	}

private:
	std::vector<IMFMediaBuffer*> Buffers;
	LONGLONG SampleTime = 0;
	LONGLONG SampleDuration = 0;
	DWORD SampleFlags = 0;
	bool bHasTime = false;
	bool bHasDuration = false;
};
} // namespace

HRESULT MFStartup(ULONG Version, DWORD)
{
	// Both refusals come before the count is raised, so a failed start needs no matching
	// MFShutdown.
	if (StartupInjectsFailure()) return E_FAIL;
	if (Version != MF_VERSION) return E_INVALIDARG;
	++GStartupBalance;
	return S_OK;
}

HRESULT MFShutdown()
{
	--GStartupBalance;
	return S_OK;
}

int32 MediaFoundationStartupBalance() { return GStartupBalance.load(); }

HRESULT MFCreateAttributes(IMFAttributes** Attributes, UINT32)
{
	if (!Attributes) return E_POINTER;
	*Attributes = new FMFAttributes();
	return S_OK;
}

HRESULT MFCreateMediaType(IMFMediaType** MediaType)
{
	if (!MediaType) return E_POINTER;
	*MediaType = new FMFMediaType();
	return S_OK;
}

HRESULT MFCreateAlignedMemoryBuffer(DWORD MaxLength, DWORD Alignment, IMFMediaBuffer** Buffer)
{
	if (!Buffer) return E_POINTER;
	*Buffer = nullptr;
	// Alignment is given as a mask, one less than the byte count: 15 becomes 16, and 16 & 15 is 0,
	// so it is accepted; 20 becomes 21, and 21 & 20 is 20, so it is refused as no power of two.
	const size_t Bytes = size_t(Alignment) + 1;
	if ((Bytes & (Bytes - 1)) != 0) return E_INVALIDARG;
	FMFMemoryBuffer* Created = new FMFMemoryBuffer(MaxLength, Bytes);
	if (!Created->IsValid())
	{
		Created->Release();
		return E_OUTOFMEMORY;
	}
	*Buffer = Created;
	return S_OK;
}

HRESULT MFCreateMemoryBuffer(DWORD MaxLength, IMFMediaBuffer** Buffer)
{
	return MFCreateAlignedMemoryBuffer(MaxLength, MF_16_BYTE_ALIGNMENT, Buffer);
}

HRESULT MFCreateSample(IMFSample** Sample)
{
	if (!Sample) return E_POINTER;
	*Sample = new FMFSample();
	return S_OK;
}

// For 30000/1001 this computes (10010000000 + 15000) / 30000 = 333667. The widening to 64 bits
// comes before the multiplication, which would overflow 32 bits even for small denominators.
HRESULT MFFrameRateToAverageTimePerFrame(UINT32 Numerator, UINT32 Denominator, UINT64* AverageTimePerFrame)
{
	if (!AverageTimePerFrame) return E_POINTER;
	if (Numerator == 0)
	{
		*AverageTimePerFrame = 0;
		return S_OK;
	}
	// 100-ns units per frame, rounded to the nearest unit.
	*AverageTimePerFrame = (UINT64(Denominator) * 10000000ull + Numerator / 2) / Numerator;
	return S_OK;
}
