// CreateEncoderForGPU: the encoder factory. Game thread, or the thread of a ring write-out.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class FMediaFoundationVideoEncoder;

// Whether the settings and the GPU vendor allow an encoder: the answer CreateEncoderForGPU gives, without making
// one.
bool CanCreateEncoderForGPU();

// A new Media Foundation encoder when the settings and the GPU vendor allow one, else null. There is no
// software path: without a permitted adapter the recording cannot start.
TSharedPtr<FMediaFoundationVideoEncoder, ESPMode::ThreadSafe> CreateEncoderForGPU();
