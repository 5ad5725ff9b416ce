// FBufferOnlyVideoEncoder: keeps the last seconds of a recording in the rings and writes nothing by itself;
// a file comes only from EncodeRingBufferToFile.
#pragma once

#include "RuntimeVideoEncoder.h"

class FBufferOnlyVideoEncoder : public FRuntimeVideoEncoder
{
public:
	FBufferOnlyVideoEncoder() = default;

	// Pump thread. Stops without draining: the rings keep what they hold until the encoder is destroyed.
	virtual bool StopEncoder() override;

protected:
	virtual bool OpenWriter() override { return true; }
	virtual void CloseWriter() override {}
	virtual bool WriteVideo(const FCapturedVideoFrame& Frame) override { return true; }
	virtual bool WriteAudio(const FCapturedAudioPacket& Packet) override { return true; }
	virtual void Finalize() override {}
	virtual bool HasAudioSupport() const override { return true; }
};
