// Reads a finished recording as a player does and prints its timing: frames against the stream's span at the
// given rate, where picture and sound end, and, for a recording of the sync level, how far the sound of the
// flash lies from its picture.
//   RecordingCheck <file.mp4> <frames per second> [sync]
#include "RecordingReadBack.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv)
{
	if (argc < 3)
	{
		std::fprintf(stderr, "usage: RecordingCheck <file.mp4> <frames per second>\n");
		return 2;
	}
	av_log_set_level(AV_LOG_QUIET);
	const double Rate = std::atof(argv[2]);
	const FReadBackFile Read = ReadRecording(argv[1], {{160, 90}});
	if (!Read.bOpened || !Read.bHasVideo)
	{
		std::printf("%s: no video\n", argv[1]);
		return 1;
	}
	std::printf("video: %lld frames over %.3f s = %.2f per second (%.1f expected at %.0f per second)\n", (long long)Read.Video.Frames,
		Read.Video.Span, Read.Video.Frames / Read.Video.Span, Read.Video.Span * Rate, Rate);
	if (Read.bHasAudio)
	{
		std::printf("ends: picture %.4f s, sound %.4f s: sound ends %.1f ms after the picture (one frame: %.1f ms)\n", Read.Video.End,
			Read.Audio.End, (Read.Audio.End - Read.Video.End) * 1e3, 1e3 / Rate);
	}
	double Flash = -1;
	for (size_t I = 0; I < Read.Colours.size() && Flash < 0; ++I)
	{
		if ((Read.Colours[I][0] & 0xff) > 128) Flash = Read.PictureTimes[I];
	}
	if (argc > 3 && Flash >= 0 && !Read.Audio.LoudFrom.empty())
	{
		std::printf("sync: flash at %.4f s, click at %.4f s: sound after picture %.1f ms\n", Flash, Read.Audio.LoudFrom[0],
			(Read.Audio.LoudFrom[0] - Flash) * 1e3);
	}
	return 0;
}
