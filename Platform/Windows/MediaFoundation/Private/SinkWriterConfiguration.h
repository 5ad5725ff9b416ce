// What one sink writer is configured with: its attributes and, for each stream, the target and input types, the
// encoding parameters and how its encoder was set up. The writer keeps its own references here; the stand-in's
// record of the last writer made shares the same block, so nothing is copied for it.
#pragma once

#include "mfobjects.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct FSinkWriterConfiguration
{
	struct FStream
	{
		IMFMediaType* Target = nullptr;
		IMFMediaType* Input = nullptr;
		IMFAttributes* Parameters = nullptr;
		std::string EncoderSettings;
	};

	~FSinkWriterConfiguration();

	// Held while the writer changes the block (while it is configured) and while the record reads it.
	mutable std::mutex Mutex;
	IMFAttributes* Attributes = nullptr;
	std::vector<FStream> Streams;
};

// The stand-in's record keeps the configuration of the writer made last (and lets go of the one before).
void RecordSinkWriterConfiguration(std::shared_ptr<const FSinkWriterConfiguration> Configuration);
