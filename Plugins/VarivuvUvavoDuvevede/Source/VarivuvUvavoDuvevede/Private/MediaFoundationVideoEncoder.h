// FMediaFoundationVideoEncoder: the writer of the encoder core. Writes one MP4 file (H.264 video, AAC audio when
// audio is on) through the Media Foundation sink writer, converting frames to I420 and audio to 16-bit PCM.
#pragma once

#include "AudioConforming.h"
#include "RuntimeVideoEncoder.h"

#include "Windows/AllowWindowsPlatformTypes.h"
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include "Windows/HideWindowsPlatformTypes.h"

class FMediaFoundationVideoEncoder : public FRuntimeVideoEncoder
{
public:
	FMediaFoundationVideoEncoder() = default;
	virtual ~FMediaFoundationVideoEncoder() override;

	// Full-range I420 from BGRA with BT.709-like integer weights, in one pass over 2 x 2 blocks (BGRAToI420.h).
	// An odd last row or column is not converted. Strides in bytes.
	static void ConvertBGRAToI420(int32 InWidth, int32 InHeight, const uint8* Source, int32 SourceStride, uint8* DestY,
		uint8* DestU, uint8* DestV, int32 DestStrideY, int32 DestStrideU, int32 DestStrideV);

protected:
	// Encoder thread (or the caller of a ring write-out), one at a time.
	virtual bool OpenWriter() override;
	virtual void CloseWriter() override;
	virtual bool WriteVideo(const FCapturedVideoFrame& Frame) override;
	virtual bool WriteAudio(const FCapturedAudioPacket& Packet) override;
	virtual void Finalize() override;

private:
	bool WriteI420Sample(int64 Duration);
	// A memory buffer of at least Length bytes for one video sample (one reference for the caller): a pooled one
	// that the sink writer has let go of, else a new one.
	HRESULT TakeSampleBuffer(DWORD Length, IMFMediaBuffer** Buffer);
	// Copies Bytes into the buffer and writes it as one sample of the stream.
	bool WriteSample(DWORD StreamIndex, IMFMediaBuffer* Buffer, const void* Data, DWORD Bytes, int64 Time, int64 Duration);
	void ReleaseMediaObjects();

	// Owned references, one each; released by CloseWriter or the destructor.
	IMFMediaType* VideoInputType = nullptr;
	IMFMediaType* VideoOutputType = nullptr;
	IMFMediaType* AudioInputType = nullptr;
	IMFMediaType* AudioOutputType = nullptr;
	IMFSinkWriter* SinkWriter = nullptr;
	uint32 VideoStreamIndex = 0;
	uint32 AudioStreamIndex = 0;
	// 100-ns times of the next video sample, of the last frame written (timestamp mode) and of the next audio
	// sample.
	int64 VideoSampleTime = 0;
	int64 PreviousVideoTimestamp = 0;
	int64 AudioSampleTime = 0;
	// MFStartup succeeded and no MFShutdown has balanced it yet.
	bool bMediaFoundationStarted = false;
	// Reused across frames of a mismatched size.
	FCapturedVideoFrame ScaledFrame;
	// Packets at another rate or with other channels, conformed to stereo at AudioSampleRate; the conformer keeps
	// its place from packet to packet.
	FAudioConformer AudioConformer;
	TArray<float> ConformedAudio;
	// Video sample buffers of this writer, one reference each; a buffer whose only reference is the pool's is
	// free again (the sink writer releases a sample's buffer once its encoder has taken the picture).
	TArray<IMFMediaBuffer*> SampleBuffers;
};
