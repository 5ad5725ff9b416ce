// The sink writer (writes media files) and the source reader (reads a media source).
#pragma once

#include "mfobjects.h"

// Only pointers to the source appear here, so a declaration is enough; code that calls the
// source's methods includes mfidl.h.
struct IMFMediaSource;

// Calls go in a fixed order: AddStream and SetInputMediaType for each stream, BeginWriting, the
// samples, then Finalize before the last Release.
struct IMFSinkWriter : IUnknown
{
	using FComBase = IUnknown;
	// Takes the encoded format to be stored; the index it returns identifies the stream in the
	// later calls.
	virtual HRESULT STDMETHODCALLTYPE AddStream(IMFMediaType* TargetMediaType, DWORD* StreamIndex) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetInputMediaType(DWORD StreamIndex, IMFMediaType* InputMediaType, IMFAttributes* EncodingParameters) = 0;
	virtual HRESULT STDMETHODCALLTYPE BeginWriting() = 0;
	virtual HRESULT STDMETHODCALLTYPE WriteSample(DWORD StreamIndex, IMFSample* Sample) = 0;
	virtual HRESULT STDMETHODCALLTYPE SendStreamTick(DWORD StreamIndex, LONGLONG Timestamp) = 0;
	virtual HRESULT STDMETHODCALLTYPE Flush(DWORD StreamIndex) = 0;
	virtual HRESULT STDMETHODCALLTYPE Finalize() = 0;
};
ZORVA_COM_INTERFACE_ID(IMFSinkWriter, {0x5a0c0101, 0x2026, 0x1218, {0x9f, 0x4d, 0x3b, 0x71, 0x00, 0x00, 0x01, 0x01}})

constexpr DWORD MF_SOURCE_READER_FIRST_VIDEO_STREAM = 0xFFFFFFFC;
// The special stream values sit at the top of the DWORD range, out of the way of real indexes
// counted from 0.
constexpr DWORD MF_SOURCE_READER_FIRST_AUDIO_STREAM = 0xFFFFFFFD;
constexpr DWORD MF_SOURCE_READER_ALL_STREAMS = 0xFFFFFFFE;
// Shares its value with MF_SOURCE_READER_ALL_STREAMS; the method it is passed to decides which
// meaning applies.
constexpr DWORD MF_SOURCE_READER_ANY_STREAM = 0xFFFFFFFE;

struct IMFSourceReader : IUnknown
{
	using FComBase = IUnknown;
	virtual HRESULT STDMETHODCALLTYPE GetStreamSelection(DWORD StreamIndex, BOOL* Selected) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetStreamSelection(DWORD StreamIndex, BOOL Selected) = 0;
	// The native type at TypeIndex; MF_E_NO_MORE_TYPES past the last one.
	virtual HRESULT STDMETHODCALLTYPE GetNativeMediaType(DWORD StreamIndex, DWORD MediaTypeIndex, IMFMediaType** MediaType) = 0;
	virtual HRESULT STDMETHODCALLTYPE GetCurrentMediaType(DWORD StreamIndex, IMFMediaType** MediaType) = 0;
	virtual HRESULT STDMETHODCALLTYPE SetCurrentMediaType(DWORD StreamIndex, DWORD* Reserved, IMFMediaType* MediaType) = 0;
	virtual HRESULT STDMETHODCALLTYPE Flush(DWORD StreamIndex) = 0;
};
ZORVA_COM_INTERFACE_ID(IMFSourceReader, {0x5a0c0102, 0x2026, 0x1218, {0x9f, 0x4d, 0x3b, 0x71, 0x00, 0x00, 0x01, 0x02}})

// Opens the file at Url for writing; the container follows the file's extension (".mp4": MPEG-4).
HRESULT MFCreateSinkWriterFromURL(LPCWSTR OutputUrl, IUnknown* ByteStream, IMFAttributes* Attributes, IMFSinkWriter** SinkWriter);
// With null Attributes, releasing the reader also shuts the source down, and a second reader on
// that source then fails with MF_E_SHUTDOWN.
HRESULT MFCreateSourceReaderFromMediaSource(IMFMediaSource* MediaSource, IMFAttributes* Attributes, IMFSourceReader** SourceReader);
